/*
 * Runs breakdown reads on Qt's global thread pool and announces each result through a call queued
 * to this object's thread, which also keeps the running count there.
 */
#include "app/Services/BreakdownLoader.h"

#include <QtConcurrent/QtConcurrent>

#include "utils/Dispatch.h"

namespace orv {

BreakdownLoader::BreakdownLoader(QObject* parent)
    : QObject(parent), m_read([](const Request& r) {
          return loadDimensionalDaily(r.cacheDir, r.report, r.metrics, r.key, r.daily, r.salesDays);
      }) {}

BreakdownLoader::~BreakdownLoader() {
    // A running task still uses this object to post its result, so destruction has to wait for it.
    for (auto& read : m_reads) read.waitForFinished();
}

void BreakdownLoader::load(Request request) {
    ++m_running;
    m_reads.removeIf([](const auto& f) { return f.isFinished(); });
    // The task takes copies of the read function and the request, so the worker touches no member.
    m_reads.append(QtConcurrent::run([this, read = m_read, request = std::move(request)] {
        DimensionalDaily data;
        qsw::runCallback("breakdown read", [&] { data = read(request); });
        QMetaObject::invokeMethod(
            this,
            [this, key = request.key, data = std::move(data)] {
                --m_running;
                qsw::runCallback("breakdown loaded", [&] { Q_EMIT loaded(key, data); });
            },
            Qt::QueuedConnection);
    }));
}

}  // namespace orv
