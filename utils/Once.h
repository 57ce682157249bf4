#pragma once
// Run-once by token, for the life of the process. All callers are serialised on one process-wide
// recursive lock that is held while the item runs, so an item may itself call once(). A token is
// used up when its item starts. once() never fails: an item that throws passes the catch barrier of
// Dispatch.h (logged, not rethrown) and is not run again.
#include <QString>
#include <QtGlobal>
#include <functional>

namespace qsw {

// Runs `work` unless an item already ran under `token`.
void once(const QString& token, const std::function<void()>& work);

// once() with the token made of the address ("0x" and 16 lowercase hex digits), the text and the
// number in decimal, joined without separators: ("a1", 23) and ("a", 123) at one address share a
// token.
void once(const void* address, const QString& text, qint64 number, const std::function<void()>& work);

}  // namespace qsw
