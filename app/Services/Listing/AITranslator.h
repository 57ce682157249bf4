#pragma once
// The Translator of the listing sheets, backed by the user's AI command-line tool (purpose
// "translation", 180 seconds): every language pair is `supported` while a tool is set up (never
// `installed`, so no text leaves the computer before the user asks for a translation), `unsupported`
// without one. A batch goes out as one prompt with the texts quoted as data, each under its client
// identifier; the answer {"items":[{"id","text"}]} is read back, unknown ids ignored, and an answer
// with none of the ids asked for is a failed translation.
//
// Main thread.
#include <functional>

#include "Services/AI/AIOneShot.h"
#include "app/Models/Common/Translator.h"

namespace orv {

class DataStore;

class AITranslator : public Translator {
public:
    // Whether an AI tool is set up now.
    using HasTool = std::function<bool()>;
    using Run = std::function<void(const QString& prompt, QObject* context,
                                   std::function<void(std::optional<AIOneShot::Outcome>)> done)>;

    explicit AITranslator(DataStore& store);
    AITranslator(HasTool hasTool, Run run) : m_hasTool(std::move(hasTool)), m_run(std::move(run)) {}

    void availability(const QString& from, const QString& to, QObject* context,
                      std::function<void(Availability)> done) override;
    void translate(const QList<Request>& requests, const QString& from, const QString& to, QObject* context,
                   std::function<void(std::optional<QList<Response>>)> done) override;

    static QString prompt(const QList<Request>& requests, const QString& from, const QString& to);
    static std::optional<QList<Response>> parse(const QString& answer, const QList<Request>& requests);

private:
    HasTool m_hasTool;
    Run m_run;
};

}  // namespace orv
