// The demo listing's records and texts.
#include "app/Services/Demo/DemoListing.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <array>
#include <memory>

#include "app/Services/Demo/DemoData.h"
#include "platform/DayMath.h"

namespace orv {

namespace {

// Adjacent literals join with nothing between them, so each piece has to carry its own trailing
// space or line break. Both iPhone and iPad versions and englishDescription() use this one text,
// so an edit changes all three. The spelling "recipies" in the importing section is the misspelled
// word the listing checks are meant to find; correcting it removes that finding.
const char* const longEnglishDescription =
    "Levenry is the baking companion for everyone who loves real bread. Plan every bake around your "
    "day, follow clear recipes step by step, and keep a journal of every loaf you pull from the "
    "oven.\n"
    "\n"
    "Whether you are feeding your very first sourdough starter or shaping your hundredth batch of "
    "baguettes, Levenry has recipes for beginners and experts alike. Each recipe explains the reason "
    "behind every step, so you learn while you bake and your bread gets better every week.\n"
    "\n"
    "Levenry keeps your recipes, schedules and baking journal in sync across your iPhone, iPad, Mac, "
    "Apple TV and Apple Vision Pro, so the next step is always at hand, wherever you are in the "
    "kitchen.\n"
    "\n"
    "FEATURED RECIPES\n"
    "• Classic country sourdough, rye and whole wheat loaves\n"
    "• Focaccia, bagels, brioche and other enriched doughs\n"
    "• Seasonal bakes chosen by our bakers every month\n"
    "• Step-by-step photos for every shaping technique\n"
    "• Gluten-free and spelt breads tested in our own kitchen\n"
    "\n"
    "IMPORTING RECIPES\n"
    "• Import recipies from any website with a single tap\n"
    "• Paste a recipe as text and Levenry finds the ingredients and steps\n"
    "• Convert cups and spoons to grams automatically\n"
    "• Keep the source of every imported recipe with a link back to it\n"
    "\n"
    "CREATING RECIPES\n"
    "• Write your own recipes with ingredients, steps and timers\n"
    "• Set the hydration and let Levenry balance the flour and water\n"
    "• Scale any recipe up or down to the number of loaves you need\n"
    "• Add notes and photos to each step\n"
    "• Share your recipes with friends and family\n"
    "\n"
    "SCHEDULING\n"
    "• Plan backward from the moment you want fresh bread on the table\n"
    "• Get a reminder for every feeding, fold, shaping and bake\n"
    "• Move the plan when your dough needs a little more time\n"
    "• See the whole bake on one clear timeline\n"
    "• Bake several recipes at once without the steps clashing\n"
    "\n"
    "JOURNALING\n"
    "• Keep notes, photos and ratings for every bake\n"
    "• Compare crumb shots and see how your bread improves over time\n"
    "• Track the flour, the starter and the temperature of your kitchen\n"
    "• Find any past bake in seconds\n"
    "• Export your journal whenever you like\n"
    "\n"
    "Questions or ideas? Write to us from the Help screen in the app. We read every message and many "
    "of the features above began as a suggestion from a baker like you.\n"
    "\n"
    "Levenry is free to download. Every recipe and the planner are free; a subscription adds sync "
    "across your devices and the advanced baker's calculator. Happy baking!";

// English notes of demo-4.2. The bullets are raw UTF-8 bytes, so the text has to pass through
// text() to become a QString.
const char* const whatsNew42 =
    "• Recipe scaling keeps the hydration exact\n"
    "• Ingredient lists are easier to read on small screens\n"
    "• The timeline shows the next step more clearly\n"
    "• Timers line up neatly on iPad in landscape\n"
    "• Fixed the journal sometimes opening the wrong bake\n"
    "• Fixed photos appearing rotated in the journal\n"
    "• Fixed a rare crash when deleting a recipe\n"
    "• Fixed feeding reminders that arrived twice\n"
    "• Fixed the keyboard covering the notes field";

// English notes of demo-4.1, the only language that version has. A long, sectioned text next to
// the short list of demo-4.2, with empty lines between its sections.
const char* const whatsNew41 =
    "New in 4.0.1:\n"
    "• Fixed a crash when opening a recipe shared from another app\n"
    "• Fixed timers that could pause when the screen locked\n"
    "• Fixed journal photos that did not appear after a sync\n"
    "• The baker's calculator remembers the last flour you used\n"
    "• Fixed the starter log showing feedings in the wrong order\n"
    "\n"
    "New in 4.0:\n"
    "\n"
    "New Features\n"
    "• Baking Journal: keep notes, photos and ratings for every bake\n"
    "• Compare two bakes side by side and see what changed\n"
    "• Starter log: record every feeding with its flour, water and temperature\n"
    "• Home screen widget with the next step of your current bake\n"
    "• Live Activity that counts down the current timer on the lock screen\n"
    "• Recipe collections: group your recipes for holidays, weekdays or guests\n"
    "• A proofing guide that suggests times for the temperature of your kitchen\n"
    "\n"
    "UI Changes\n"
    "• A new recipe screen with larger ingredient lists and clearer steps\n"
    "• The timeline uses colours for mixing, folding, proofing and baking\n"
    "• Recipe cards show the total time and hydration at a glance\n"
    "• Dark mode looks better in the kitchen at night\n"
    "• Larger buttons for floury fingers\n"
    "• The journal shows your bakes as a grid of photos\n"
    "\n"
    "Workflow Improvements\n"
    "• Start a bake from any recipe with one tap\n"
    "• Plan backward from the time you want to eat, or forward from now\n"
    "• Move every later step at once when the dough needs more time\n"
    "• Reminders follow your plan when you change it\n"
    "• Duplicate a recipe to try a variation without losing the original\n"
    "• Mark a step as done from the notification without opening the app\n"
    "• Ingredients you are short of go to a shopping list\n"
    "\n"
    "Smaller Improvements\n"
    "• Search finds recipes by ingredient\n"
    "• Grams, ounces and cups can be switched per recipe\n"
    "• Timers keep running when you switch to another recipe\n"
    "• Sharing a recipe includes its photos\n"
    "• The flour list knows more rye and whole grain flours\n"
    "• Faster start when your journal holds many bakes\n"
    "• Timer sounds can be chosen for each step\n"
    "• Recipes print on one page where they fit\n"
    "\n"
    "Bugs fixed\n"
    "• Fixed scaling that rounded small amounts of salt and yeast to zero\n"
    "• Fixed reminders arriving an hour early after a time zone change\n"
    "• Fixed recipe steps that could appear twice after editing\n"
    "• Fixed the hydration of recipes that use a levain\n"
    "• Fixed a crash when importing a recipe without ingredients\n"
    "• Fixed photos that were cropped on iPad\n"
    "• Fixed VoiceOver reading timers in the wrong order\n"
    "• Fixed the shopping list losing items after a sync\n"
    "• Fixed recipe notes that could not be edited on iPad";

// Commas without spaces, since a space would count toward the 100 characters App Store Connect
// allows for keywords. This list takes 94, so a longer word can push it over.
const char* const englishKeywords =
    "sourdough,tracker,timer,rye,proof,crumb,flour,hydration,dough,crust,starter,knead,loaf,journal";
// Shared by the current and previous versions on Mac, Apple TV and Apple Vision; 92 characters
// long.
const char* const otherPlatformKeywords =
    "bread,sourdough,starter,recipes,baking,timer,loaf,crust,proofing,flour,dough,kneading,levain";

// One row for each platform besides iOS. The short name only goes into version identifiers, while
// the platform string goes into the version record. The pointers refer to string literals, so
// nothing here is owned or freed.
struct PlatformLine {
    const char* shortName;
    const char* platform;
    const char* current;
    const char* previous;
    const char* description;
};

// The order of the rows is the order in which snapshot() appends their versions after the two iOS
// ones. The array size has to grow with a new row; a size larger than the number of rows would
// leave null pointers in the last ones.
const std::array<PlatformLine, 3> otherPlatforms{{
    {"mac", "MAC_OS", "2.1", "2.0",
     "Plan recipes on your Mac, scale ingredients in a roomy workspace, and keep your baking journal "
     "close at hand."},
    {"tv", "TV_OS", "1.2", "1.1",
     "Follow each recipe together on Apple TV, with large timers and the next baking step visible "
     "across the kitchen."},
    {"vision", "VISION_OS", "1.1", "1.0",
     "Place recipes and hands-free timers around your kitchen with Levenry on Apple Vision Pro."},
}};

// Days before the reference date at which the versions were created.
constexpr qint64 iosCurrentDaysAgo = 22;
// Has to stay larger than the current version's 22 days, or the replaced version would look newer
// than the one that replaced it.
constexpr qint64 iosPreviousDaysAgo = 51;
// The three other platforms share these two ages, so their current versions have the same creation
// time, and so do their previous ones.
constexpr qint64 otherCurrentDaysAgo = 40;
// Larger than the current version's 40 days for the same reason as on iOS.
constexpr qint64 otherPreviousDaysAgo = 120;

// Decodes as UTF-8 whatever the platform's own 8-bit encoding is, which the bullets, accents and
// curly apostrophes in these literals need.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// App-level texts of one locale: name and subtitle only. Description, keywords and what's new
// belong to a version and come from versionText(), so the two kinds of record are filled
// separately.
ListingLocalization appInfo(const char* locale, const char* name, const char* subtitle) {
    ListingLocalization l;
    l.locale = text(locale);
    l.name = text(name);
    // A null subtitle leaves the field as a new ListingLocalization has it, rather than storing
    // text. Only the es-MX entry uses this.
    if (subtitle) l.subtitle = text(subtitle);
    return l;
}

// The identifier is also the key of the version's texts in the snapshot, so the caller must use
// the same string in both places.
ListingVersion version(const QString& id, const char* versionString, bool current, const char* platform,
                       const QDateTime& created) {
    ListingVersion v;
    v.id = id;
    v.versionString = text(versionString);
    // Two states are enough for the demo: the flag picks the live version, and a version without
    // it counts as replaced by a later one.
    v.state = text(current ? "READY_FOR_DISTRIBUTION" : "REPLACED_WITH_NEW_VERSION");
    v.platform = text(platform);
    v.createdDate = created;
    return v;
}

// Version-level texts of one locale; a null text is absent.
ListingLocalization versionText(const char* locale, const QString& description, const char* keywords,
                                const char* promotionalText, const QString& whatsNew) {
    // Name and subtitle stay unset here, as they belong to appInfo().
    ListingLocalization l;
    l.locale = text(locale);
    l.description = description;
    if (keywords) l.keywords = text(keywords);
    if (promotionalText) l.promotionalText = text(promotionalText);
    // Tests for null, not for empty: QString() leaves the field alone, while an empty but non-null
    // string would be stored as a text. Callers without notes therefore pass QString().
    if (!whatsNew.isNull()) l.whatsNew = whatsNew;
    return l;
}

// The locale has to match the snapshot's primaryLocale, "en-US". English texts have no promotional
// text on any platform.
ListingLocalization englishText(const QString& description, const char* keywords, const QString& whatsNew) {
    return versionText("en-US", description, keywords, nullptr, whatsNew);
}

// Texts of demo-4.2 in en-US, fr-FR, de-DE and es-MX. The app-level list in snapshot() also has
// en-GB and it, which get no version texts. French is the only one of the four with a promotional
// text; German and Spanish have neither that nor what's new.
QList<ListingLocalization> iosCurrentLocalizations() {
    return {
        englishText(text(longEnglishDescription), englishKeywords, text(whatsNew42)),
        versionText(
            "fr-FR",
            text("Levenry vous accompagne pour réussir votre pain, du levain jusqu’à la cuisson.\n"
                 "\n"
                 "• Suivez des recettes pas à pas\n"
                 "• Planifiez chaque étape de la fermentation\n"
                 "• Gardez les notes et les photos de chaque pain"),
            "levain,fermentation,farine,four,mie,cuisson",
            "Réussissez votre prochain pain avec des guides et minuteurs.",
            text("La mise à l’échelle des recettes est plus rapide et le journal de cuisson accueille "
                 "maintenant vos photos.")),
        versionText(
            "de-DE",
            text("Levenry begleitet dich vom ersten Sauerteig bis zum Brot, auf das du stolz bist.\n"
                 "\n"
                 "• Folge klaren Rezepten Schritt für Schritt\n"
                 "• Halte deinen Sauerteig im Zeitplan\n"
                 "• Nutze Timer für jede Phase des Backens\n"
                 "• Sammle Notizen und Fotos in deinem Backtagebuch\n"
                 "\n"
                 "Plane jedes Rezept rund um deinen Tag. Levenry berechnet jeden Schritt, vom Mischen über "
                 "das Falten bis zum Backen."),
            "backen, brot, teig, mehl, app", nullptr, QString()),
        versionText(
            "es-MX",
            text("Levenry te acompaña desde tu primera masa madre hasta el pan que quieres compartir.\n"
                 "\n"
                 "• Sigue recetas claras paso a paso\n"
                 "• Mantén tu masa madre a tiempo\n"
                 "• Usa temporizadores para cada etapa del horneado\n"
                 "• Guarda notas y fotos en tu diario de panadería\n"
                 "\n"
                 "Planea cada receta según tu día. Levenry calcula cada paso, desde el amasado y los "
                 "pliegues hasta el horneado."),
            nullptr, nullptr, QString()),
    };
}

}  // namespace

// Builds a new QString from the same literal the snapshot uses, so the two texts can't drift
// apart.
QString DemoListing::englishDescription() {
    return text(longEnglishDescription);
}

// Works out yesterday as a day string, lets ICU turn its 16:47 in the zone into an instant, and
// returns that instant in UTC. For "2025-03-10" in Berlin this is 9 March 16:47 local time, or
// 15:47 UTC. The UTC date can differ from the local one: for "2025-01-15" in Los Angeles, 14
// January 16:47 becomes 15 January 00:47 UTC.
QDateTime DemoListing::referenceDate(const QString& today, const QTimeZone& zone) {
    // Computed before `today` is checked, so the result must not be used until both strings have
    // passed the test that follows.
    const QString yesterday = DayMath::dayString(DayMath::dayNumber(today) - 1);
    if (!DayMath::isCanonicalDay(today) || !DayMath::isCanonicalDay(yesterday))
        return QDateTime::currentDateTimeUtc();
    // ICU rather than QDateTime: a wall-clock time inside a transition gap moves forward there, where
    // Qt would give an invalid date.
    const QByteArray zoneID = zone.isValid() ? zone.id() : QTimeZone::systemTimeZoneId();
    // ICU calls return at once when the status they receive already holds a failure, so it has to
    // start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the zone and deletes it. createTimeZone() doesn't return
    // null for an identifier it doesn't know: it gives a zone that behaves like GMT, so 16:47
    // would then be read as UTC instead of failing.
    icu::GregorianCalendar calendar(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID.toStdString())), status);
    if (U_FAILURE(status)) return QDateTime::currentDateTimeUtc();
    // A new calendar holds the current time, and set() below doesn't touch the milliseconds.
    // Without clear() the result would carry those of the moment of the call, and two calls for
    // the same day would differ.
    calendar.clear();
    // ICU counts months from 0, so January is passed as 0 and December as 11.
    calendar.set(static_cast<int32_t>(DayMath::year(yesterday)),
                 static_cast<int32_t>(DayMath::month(yesterday) - 1),
                 static_cast<int32_t>(DayMath::dayOfMonth(yesterday)), 16, 47, 0);
    // The fields are only turned into an instant here, so this is where the zone's rules apply and
    // where a failure can still appear; hence the second status check. The result is milliseconds
    // since 1970 in UTC, held as a double.
    const UDate millis = calendar.getTime(status);
    if (U_FAILURE(status)) return QDateTime::currentDateTimeUtc();
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(millis), QTimeZone::utc());
}

// Reads the clock and the zone once and passes them on, so all dates of one snapshot come from the
// same moment.
std::optional<ListingSnapshot> DemoListing::snapshot(const QString& appID) {
    return snapshot(appID, QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone());
}

std::optional<ListingSnapshot> DemoListing::snapshot(const QString& appID, const QDateTime& now,
                                                     const QTimeZone& zone) {
    // Checked before any work, so for another app nothing is built and the clock-based reference
    // date isn't formed.
    if (appID != DemoData::appID) return std::nullopt;
    // The day comes from UTC but the time of day from `zone`. The dates therefore step forward at
    // UTC midnight, not at the user's midnight.
    const QDateTime reference = referenceDate(DemoData::utcDay(now), zone);
    // Subtracts a fixed length per day from a UTC time, so a clock change in between shifts the
    // local time. With a Berlin reference of 10 April 2025 16:47, 22 days earlier is 19 March
    // 15:47 local time.
    const auto daysBefore = [&](qint64 days) { return reference.addSecs(-days * DemoData::secondsPerDay); };

    ListingSnapshot s;
    s.appID = DemoData::appID;
    s.primaryLocale = QStringLiteral("en-US");
    s.fetchedAt = reference;
    // English has to stay first: its name is overwritten through index 0 at the end of this
    // function. Moving another locale to the front would give that one the English name.
    s.appInfo = {
        appInfo("en-US", "Levenry: Demo Baking App", "Recipes, planning & more"),
        appInfo("fr-FR", "Levenry : Recettes de pain", "Recettes au levain maison"),
        appInfo("de-DE", "Levenry: Brotrezepte", "Sauerteig daheim"),
        appInfo("es-MX", "Levenry", nullptr),
        appInfo("en-GB", "Levenry: Bread Baking Guide", "Recipes, planning & more"),
        appInfo("it", "Levenry: Bread Baking Guide", "Recipes, planning & more"),
    };
    // The current version comes before the replaced one, the order the loop below keeps for the
    // other platforms too.
    s.versions = {
        version(QStringLiteral("demo-4.2"), "4.2", true, "IOS", daysBefore(iosCurrentDaysAgo)),
        version(QStringLiteral("demo-4.1"), "4.1", false, "IOS", daysBefore(iosPreviousDaysAgo)),
    };
    // Keyed by version identifier, so each key has to equal an identifier in s.versions; a
    // mistyped key would leave that version without texts.
    s.texts.insert(QStringLiteral("demo-4.2"), ListingVersionText{reference, iosCurrentLocalizations()});
    s.texts.insert(
        QStringLiteral("demo-4.1"),
        ListingVersionText{reference,
                           {englishText(text(longEnglishDescription), englishKeywords, text(whatsNew41))}});

    // Adds two versions and two texts for each row. The Mac row gives demo-mac-2.1, 40 days before
    // the reference date, and demo-mac-2.0, 120 days before.
    for (const PlatformLine& line : otherPlatforms) {
        for (const bool current : {true, false}) {
            const char* number = current ? line.current : line.previous;
            // The short name keeps identifiers apart when platforms share a number: Apple TV's
            // previous version and Apple Vision's current one are both 1.1, but become demo-tv-1.1
            // and demo-vision-1.1.
            const QString id =
                QStringLiteral("demo-") + text(line.shortName) + QLatin1Char('-') + text(number);
            s.versions.append(version(id, number, current, line.platform,
                                      daysBefore(current ? otherCurrentDaysAgo : otherPreviousDaysAgo)));
            // The same two notes serve all three platforms, as they mention no device.
            const char* whatsNew = current ? "Saved recipes are easier to find and timers stay in sync."
                                           : "Browse bread recipes and save your favorite bakes.";
            s.texts.insert(
                id,
                ListingVersionText{
                    reference, {englishText(text(line.description), otherPlatformKeywords, text(whatsNew))}});
        }
    }
    // The English name follows the demo app's current name.
    s.appInfo[0].name = QString(DemoData::appName);
    // Holds eight versions, two for iOS and six for the other platforms, and one entry in s.texts
    // for each of them.
    return s;
}

}  // namespace orv
