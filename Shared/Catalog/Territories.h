#pragma once
// Territories (App Store storefront regions, given as two-letter region codes) written into English
// sentences and as flags. Pure; safe on any thread.
#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

// The territory's English display name, with "the " in front where English needs it ("the United
// States", "the Netherlands", "Germany"). Callers that begin a sentence capitalise it themselves.
QString territoryNameWithArticle(const QString& code);

// The flag emoji of a known two-letter region code, either case ("de" and "DE" give the same flag);
// nothing for any other text.
std::optional<QString> territoryFlag(const QString& code);

// Whether the text is an ISO 3166 two-letter region code that ICU knows, in upper case ("DE").
bool isKnownTerritoryCode(const QString& upperCaseCode);
// Every such code, in ICU's order.
QStringList knownTerritoryCodes();

}  // namespace orv
