// The fourteen tools as the AI model reads them: names, titles, descriptions and argument schemas.
// Arguments written {"$ref": name} are filled in by MCPToolCatalog: the shared schemas, and the
// enums that follow the metric catalogue ("columns", "dimension", "metric").
#include "mcp/MCPToolCatalog.h"

namespace orv::mcp {

// The raw string hands the \n and \" escapes to the JSON parser untouched, and the orvjson
// delimiter lets the text contain a closing parenthesis followed by a quote. The text must stay
// valid JSON, without comments or trailing commas, and in UTF-8, since it holds dashes and curly
// quotes. Each "$ref" has to name an entry of "shared" or one of the three computed schemas:
// "country" takes its schema from "shared", "metric" from code. The order of the "tools" array is
// the order clients see. The pointer refers to a literal and is not to be freed.
const char* MCPToolCatalog::catalogueJSON() {
    return R"orvjson({
 "shared": {
  "appId": {
   "type": "string",
   "description": "The app's numeric App Store ID, as returned by list_apps. The app's name works too."
  },
  "start": {
   "type": "string",
   "description": "First day of the range, inclusive, as yyyy-MM-dd (UTC)."
  },
  "end": {
   "type": "string",
   "description": "Last day of the range, inclusive, as yyyy-MM-dd (UTC)."
  },
  "country": {
   "type": "string",
   "description": "Two-letter storefront code, such as us, gb or de. Defaults to this computer's region."
  }
 },
 "tools": [
  {
   "name": "list_apps",
   "title": "List apps",
   "description": "Every app Orvenna tracks, with its ID, name, currency, the range of days data is available for, and today's date in UTC. Call this first: every other tool needs an app ID, and the data range tells you what ranges are worth asking for.",
   "properties": {},
   "required": []
  },
  {
   "name": "daily_metrics",
   "title": "Daily metrics",
   "description": "One row per day over a date range — the same figures Orvenna's timeline shows, including sampled rating counts.\n\nA metric reads null when it is genuinely unknown, never 0: either the day's report hadn't published yet (Apple publishes each report on its own schedule, so at the trailing edge one column can be null on a row whose others carry real figures), or it is a snapshot nothing supplied. A 0 is a real zero. Days Apple generated no data for are absent from the rows entirely.\n\nPrefer `aggregate` when you want a period total — it applies the same arithmetic Orvenna's own totals do. Use this when the shape over time is the question. Ranges are capped: 1200 rows when you name three columns or fewer, 400 otherwise.",
   "properties": {
    "appId": {
     "$ref": "appId"
    },
    "start": {
     "$ref": "start"
    },
    "end": {
     "$ref": "end"
    },
    "columns": {
     "$ref": "columns"
    }
   },
   "required": [
    "appId",
    "start",
    "end"
   ]
  },
  {
   "name": "aggregate",
   "title": "Aggregate a period",
   "description": "Totals and rates over a date range, derived by the same code that produces Orvenna's own timeline and comparison figures. Use this rather than adding up daily_metrics rows yourself — several of these metrics cannot be summed correctly and this handles each one the way App Store Connect does.\n\n`totals` are additive counts, including Apple's opt-in installations, deletions, crashes and `appStoreSessions`. `snapshots` are read at the period's end, never summed — subscriptions and rating count are point-in-time. `rates` are derived (conversion rate, tap-through rate, crash rate, sales per download, ARPU). `payingUsersPerDay` is an average rather than a count, because Apple deduplicates paying users one day at a time and a range's unique figure can't be rebuilt from daily ones. `uniqueDevicesPerDay` is likewise a daily average; adding daily unique device counts would count returning devices again. `crashingDevicesPerDay` follows the same rule. `appStoreTimePerSessionSeconds` is Apple's total session duration divided by its sessions. `appStoreSessionsPerActiveDevice` divides sessions by active-device days. `newUserOptInRate` is specific to the app and is users opting in divided by first-time downloading users over the period.\n\n`sales` is Apple's gross, `proceeds` is the developer's share after Apple's cut. They are different figures and neither stands in for the other. Both are in `totals`, along with `restores` — reinstalls onto a device that already owned the app, which Apple deliberately excludes from `totalDownloads`.\n\n`reported` says, per metric, whether any day in the period actually carried a published figure. A metric with reported=false has a total of 0 because nothing was published — do not quote it as a real zero. Optional usage totals, `proceeds`, and `restores` read null outright in that case rather than 0.\n\n`retentionRate` and `introOfferConversionRate` are App Store Connect's subscription rates over the range, with their counts in `totals`; they are null for an app without subscriptions. `subscription_events` has the events behind them.\n\n`daysAwaitingAnalytics` counts days Apple's analytics haven't reached yet, whose figures come from its Sales reports instead. Those days have first-time downloads, units, sales, proceeds, refunds and subscriptions, but not redownloads, impressions, page views or paying users. A total or rate that would need one of those on such a day reads null: unknown, not zero. Quote the other figures as they are.",
   "properties": {
    "appId": {
     "$ref": "appId"
    },
    "start": {
     "$ref": "start"
    },
    "end": {
     "$ref": "end"
    }
   },
   "required": [
    "appId",
    "start",
    "end"
   ]
  },
  {
   "name": "compare",
   "title": "Compare two periods",
   "description": "Two periods aggregated side by side with the change between them, matching Orvenna's comparison tab. `a` and `b` are whole `aggregate` bodies and `deltas` covers every figure they carry, keyed identically — don't subtract them yourself.\n\nEach delta says which `kind` it is. \"total\" compares period totals, so a period's day count is part of the figure: periods of unequal length compare unequal totals, and each period's day count is in the response so you can say so. \"snapshot\" compares two point-in-time readings, each taken at its own period's last reporting day — never describe one as a period total. \"rate\" is derived; conversion, tap-through, crash rate, activation and stickiness compare as percentage-point differences (`changePercentagePoints`), since a percentage change of a percentage is ambiguous, while per-day and per-unit rates compare as raw changes.\n\n`changePercent` is null when the earlier value was zero, which is growth from nothing rather than infinite growth.",
   "properties": {
    "appId": {
     "$ref": "appId"
    },
    "aStart": {
     "type": "string",
     "description": "First day of the earlier period (yyyy-MM-dd, UTC)."
    },
    "aEnd": {
     "type": "string",
     "description": "Last day of the earlier period (yyyy-MM-dd, UTC)."
    },
    "bStart": {
     "type": "string",
     "description": "First day of the later period (yyyy-MM-dd, UTC)."
    },
    "bEnd": {
     "type": "string",
     "description": "Last day of the later period (yyyy-MM-dd, UTC)."
    }
   },
   "required": [
    "appId",
    "aStart",
    "aEnd",
    "bStart",
    "bEnd"
   ]
  },
  {
   "name": "breakdown",
   "title": "Break a metric down by dimension",
   "description": "One metric split by traffic source, country/region, or device over a date range, ranked by total. This is how you find what drove a sharp rise or fall — a movement is usually concentrated in one source or one country.\n\nNot every report carries every dimension, and not every app has a stored breakdown yet. When the split genuinely does not exist the response says available=false and why; that is different from a split that exists and is all zeros, and it must not be reported as \"no activity\". `storeStart`/`storeEnd` give the stored coverage, which can legitimately reach further back than aggregate does.\n\nAn `uncollected` block means some dates in the range were stored before this metric was being collected. Those dates are left out of the total rather than counted as zero, so the answer covers `datesCoveredInRange` days and not the whole range — say so when quoting it.\n\n`metricKind` says how the range was read, and the two are not interchangeable. \"additive\" totals every day in the range. \"snapshot\" is a point-in-time count — subscriptions and trials — where a range has no total at all: the response is a single day's split, and `asOf` is the day, being the last one in the range that carried a reading. Say that date when quoting a snapshot, and never describe it as a period total or add it to another period's.\n\nCategories come back with both the raw value and a display name — territories are stored as ISO country codes, so \"Germany\" is the name of category \"DE\". An empty category means Apple left the column blank and shows as \"Unknown\".\n\nNote that App Store Search includes Apple App Ads traffic as well as organic search; the two cannot be separated here.",
   "properties": {
    "appId": {
     "$ref": "appId"
    },
    "dimension": {
     "$ref": "dimension"
    },
    "metric": {
     "$ref": "metric"
    },
    "start": {
     "$ref": "start"
    },
    "end": {
     "$ref": "end"
    },
    "limit": {
     "type": "integer",
     "description": "How many categories to return, ranked by total. Default 20; the rest are folded into an `other` entry."
    },
    "includeDaily": {
     "type": "boolean",
     "description": "Also return per-day values for the returned categories. Default false — ask for it only when the timing within the range is the question. A snapshot metric answers for one day, so this adds nothing to it."
    }
   },
   "required": [
    "appId",
    "dimension",
    "metric",
    "start",
    "end"
   ]
  },
  {
   "name": "events",
   "title": "Timeline events",
   "description": "The app's dated milestones — releases, metadata changes, campaigns, price changes, App Store features. Releases are both the ones the user recorded and the ones the background agent imported from the App Store's own release history; everything else is the user's. Cross-reference these when explaining a movement: a sharp change whose timing lines up with a release or a feature usually has its explanation here.\n\nA release belongs to one App Store platform, so each event carries `platform` (the raw value), `platformName` (the friendly name) and `platformQualifiedLabel` (the label with the platform in front, as the timeline prints it). Two events that share a `label` and a `date` can be separate per-platform releases, so use the platform to tell them apart before attributing a movement. A null platform means none is recorded — an ordinary campaign or price change, or a release from before platforms were tracked — which is not iOS and not app-wide; say the platform is unrecorded rather than guessing one.",
   "properties": {
    "appId": {
     "$ref": "appId"
    }
   },
   "required": [
    "appId"
   ]
  },
  {
   "name": "listing",
   "title": "App Store listing",
   "description": "The app's App Store listing as Orvenna last read it from App Store Connect: the name and subtitle, and each version's description, keywords, promotional text and What's New — every one of them per locale, with the versions grouped by platform. Use it to judge ASO: what the listing promises, which words it spends, whether the keywords or the subtitle repeat the title, and how the What's New reads against what actually shipped.\n\nName and subtitle belong to the app rather than to a version — Apple scopes them to the app, and they read the same whichever version is selected — so `appInfo` carries them once per locale and the versions below carry only version-scoped text. `name` and `subtitle` are what the store shows now; a `pending` object holds a name or subtitle already saved in App Store Connect that goes live with the next release. A change the user just made to either is there, not in the live values.\n\nOrvenna reads a version's text from App Store Connect when somebody opens that version in the Listing tab, and this tool does the same for the text an answer needs: a version named in `version`, and any version that is live on a platform. Those reads go through Orvenna's background agent, which holds the account's credentials and owns the cached file — each is one request, and it is kept, so asking twice costs nothing. Nothing else is fetched: the rest of the versions Apple has on record are listed without text.\n\n`textRead` marks what we have: false means no text is cached for that version, which is not the same as a version Apple has no text for — an empty localization list with textRead true is Apple having none. A live version that still reads false, or a `readFailures` entry, means the read could not be made; say so rather than guessing. `readAt` says when the version list and the app-level text were read, and a listing read long ago may not be what the store shows today. Screenshots are not here: the screenshots tool reads them.",
   "properties": {
    "appId": {
     "$ref": "appId"
    },
    "version": {
     "type": "string",
     "description": "Answer for this one version: its version string (4.0.2) or a versionId from an earlier call. Its text is read from App Store Connect first if it isn't cached yet, and the answer is narrowed to it. Omit to answer for every version Orvenna already has, filling in only what is live."
    },
    "locale": {
     "type": "string",
     "description": "Narrow to one locale, e.g. en-US (case-insensitive). Omit for every locale the listing has — a heavily translated listing is long."
    }
   },
   "required": [
    "appId"
   ]
  },
  {
   "name": "screenshots",
   "title": "App Store screenshots",
   "description": "A version's App Store screenshots as App Store Connect has them: per language, one set per display size (iPhone, iPad, Mac, Apple TV, Apple Vision Pro, Apple Watch, iMessage), each in the order the store shows it. Use it for whether a language has screenshots, how many, for which devices, and with `images` to look at them.\n\nWith no `version`, it answers for what is live on each platform and for any version on its way there (in preparation or review). Screenshots are not cached: each call asks Orvenna's background agent, which holds the account's credentials, to read them, a few dozen requests across every language or two for one, so narrow with `locale` when the question is about one language.\n\nAcross every language the sets carry counts only; with `locale` each screenshot is listed with its position, file name, pixel size and Apple's processing `state` (COMPLETE once it is on the store, FAILED when Apple refused it). A language with no screenshots of its own is marked `usesPrimaryLanguageScreenshots`: the store shows the primary language's in it, so that is not a missing listing. A language missing from `versionLocales` has no localization on that version at all. Apple scales the largest iPhone and iPad sets down for smaller devices, so a version with no set for a smaller size is not missing one.\n\n`images` (needs `locale`) attaches the screenshots themselves, up to 10 per call, after the text; each listed screenshot's `imageIndex` says which image it is. Narrow with `display` to see one device's set. `readFailures` lists versions that could not be read; say so rather than guessing.",
   "properties": {
    "appId": {
     "$ref": "appId"
    },
    "version": {
     "type": "string",
     "description": "Answer for this one version: its version string (4.0.2) or a versionId from the listing tool. Omit for what is live and what is on its way, per platform."
    },
    "locale": {
     "type": "string",
     "description": "Narrow to one language, e.g. de-DE (case-insensitive), and list each screenshot."
    },
    "display": {
     "type": "string",
     "description": "Narrow to one display size: its displayType (APP_IPHONE_67, APP_IPAD_PRO_3GEN_129, APP_DESKTOP) or its name as this tool gives it."
    },
    "images": {
     "type": "boolean",
     "description": "Attach the screenshots as images, up to 10 per call. Needs `locale`."
    }
   },
   "required": [
    "appId"
   ]
  },
  {
   "name": "reviews",
   "title": "Customer reviews",
   "description": "The app's written App Store reviews, newest first, with the developer's reply to each — the same list Orvenna's Reviews tab shows. Use it for what customers say: complaints, praise, requests, how a release landed, and which reviews are still waiting for a reply.\n\nReviews are not ratings. Most people rate without writing anything, so these are a small, self-selected part of the app's ratings. `ratings` carries the overall picture — the average star rating and the rating count, each with the day it was sampled — so quote that for \"how is the app rated\", not an average of these reviews.\n\nApple's review record carries no version or platform; Orvenna works them out from each version's own review list. A null `version` means the review hasn't been matched to one, not that it has none. `territory` is Apple's three-letter country code (\"USA\"), with `countryName` beside it. A `reply` of null means no reply; a reply whose state is PENDING_PUBLISH is waiting for Apple to publish it.\n\nThis answers from Orvenna's saved copy, which the background agent refreshes hourly. `fetchedAt` is when it was last read; `fullReadAt` is when every review was last re-read, which is the only read that sees replies changed on older reviews. `matched` is how many reviews pass the filters; when it is larger than the number returned, the rest were cut by `limit` — say so rather than treating the list as complete.",
   "properties": {
    "appId": {
     "$ref": "appId"
    },
    "minRating": {
     "type": "integer",
     "minimum": 1,
     "maximum": 5,
     "description": "Only reviews with at least this many stars."
    },
    "maxRating": {
     "type": "integer",
     "minimum": 1,
     "maximum": 5,
     "description": "Only reviews with at most this many stars."
    },
    "start": {
     "type": "string",
     "description": "Only reviews written on or after this day (yyyy-MM-dd, UTC)."
    },
    "end": {
     "type": "string",
     "description": "Only reviews written on or before this day (yyyy-MM-dd, UTC)."
    },
    "version": {
     "type": "string",
     "description": "Only reviews of this version: its version string (4.0.2) or a versionId. Unmatched reviews are left out."
    },
    "platform": {
     "type": "string",
     "enum": [
      "IOS",
      "MAC_OS",
      "TV_OS",
      "VISION_OS"
     ],
     "description": "Only reviews of this App Store platform."
    },
    "territory": {
     "type": "string",
     "description": "Only reviews from this country: Apple's three-letter code (USA, DEU) or the country's English name."
    },
    "replied": {
     "type": "boolean",
     "description": "true for only reviews that have a reply, false for only those that don't. Omit for both."
    },
    "limit": {
     "type": "integer",
     "minimum": 1,
     "maximum": 200,
     "description": "How many reviews to return, newest first. Default 50, at most 200."
    }
   },
   "required": [
    "appId"
   ]
  },
  {
   "name": "sync_status",
   "title": "Sync status",
   "description": "When this app's data was last collected, whether anything actually changed, which reports Apple has and hasn't generated, how the historical backfill is doing, and any errors from the last attempt. Check this first when the numbers look wrong or a recent day is missing — \"Apple hasn't published it yet\" and \"collection is failing\" look identical in the data and are told apart only here. reportsNeedSwitchingOn or historyNeedsSwitchingOn means the account's key can read reports but Apple only lets an Admin key switch them on, so no new or past data will arrive until that's done. `dataStart`/`dataEnd` span Apple's analytics; `salesReportStart`/`salesReportEnd` span the days its Sales reports fill in until the analytics reach them.",
   "properties": {
    "appId": {
     "$ref": "appId"
    }
   },
   "required": [
    "appId"
   ]
  },
  {
   "name": "subscription_events",
   "title": "Subscription events",
   "description": "What happened to the app's subscriptions over a date range, from Apple's Subscription Event report: renewals, cancellations, free trials and intro offers starting and turning paid, billing retries and their outcomes, upgrades, downgrades, reactivations and refunds. Each row is one kind of event (`event`, Apple's own name) with its count, and `offerType` when the event is about an offer (\"Free Trial\", \"Pay As You Go\", \"Pay Up Front\"). Use it to explain a change in retention or trial conversion, or to answer whether revenue came from new subscribers or renewals.\n\nA \"Cancel\" is a subscription that ended, counted on the day it ended — not the day someone turned off auto-renew. One with an `offerType` is a trial or intro offer that ended without turning paid.\n\n`rates` gives Retention (renewals over subscriptions up for renewal) and Intro offer conversion (trials and intro offers that turned paid over the ones that ended), counted the way App Store Connect counts its two cards; App Store Connect shows them for the whole account and only for the last 30 days, while these are this app's over the range asked for. Quote the counts beside a rate: a small app's rate swings on one subscriber.\n\n`split` adds the subscription or the country to each row. `available` is false when no report covers the range for this app, which is not the same as nothing happening; `reason` says why, and is what to tell the user. Apple publishes each day about a day late.",
   "properties": {
    "appId": {
     "$ref": "appId"
    },
    "start": {
     "$ref": "start"
    },
    "end": {
     "$ref": "end"
    },
    "split": {
     "type": "string",
     "enum": [
      "subscription",
      "territory"
     ],
     "description": "Also split each event by subscription or by country (ISO code, with countryName). Omit for events alone."
    }
   },
   "required": [
    "appId",
    "start",
    "end"
   ]
  },
  {
   "name": "app_store_search",
   "title": "Search the App Store",
   "description": "Search the public App Store for any apps, not only the ones Orvenna tracks: competitors, a category, or what comes up for a keyword. Each result has its App Store ID (for app_store_app and app_store_reviews), developer, genre, price, star rating, rating count, version and dates; `tracked` marks the developer's own apps.\n\nThis reads Apple's public search service, not the App Store app. `position` is the order it returned, which is close to, but not the same as, App Store search rank, and it doesn't show Apple Ads. Say “roughly where it shows up”, never an exact rank.\n\nEvery figure is one storefront's (`country`): `ratingCount` is that country's ratings, not worldwide, so compare apps within one country. The developer's own rating elsewhere in Orvenna covers every country; to compare it with others, read their app here in the same country too. A `ratingCount` of 0 means no ratings there, with a null average; a null count means Apple didn't say. No download, revenue or conversion figures exist for other apps; don't estimate them from ratings.",
   "properties": {
    "term": {
     "type": "string",
     "description": "What to search for, as someone would type it in the App Store."
    },
    "country": {
     "$ref": "country"
    },
    "platform": {
     "type": "string",
     "enum": [
      "ipad",
      "iphone",
      "mac"
     ],
     "description": "Which store to search. Default iphone. iPad and Mac results can include iPhone apps that also run there."
    },
    "limit": {
     "type": "integer",
     "minimum": 1,
     "maximum": 50,
     "description": "How many results. Default 10, at most 50."
    }
   },
   "required": [
    "term"
   ]
  },
  {
   "name": "app_store_app",
   "title": "App Store app details",
   "description": "Public App Store details for up to 10 apps by ID: everything app_store_search gives, plus the description, the latest release notes, Apple's current-version rating (often the same as the overall one, so don't read a match as the update changing nothing), seller, languages, size, minimum OS, content rating, screenshot counts and the store link. Use it to compare listings or see how often a competitor ships. For the developer's own apps, `listing` has more.\n\nThe subtitle, keywords and promotional text aren't in Apple's public data. Ratings are one storefront's, as in app_store_search. Long text is cut unless `full` is true, and `truncated` says when it was. `notFound` lists IDs Apple didn't return, which is not the same as an app with no ratings. It usually means the storefront doesn't sell the app, but Apple now and then leaves one out, so ask once more before telling the user.",
   "properties": {
    "appIds": {
     "type": "array",
     "items": {
      "type": "string"
     },
     "description": "Numeric App Store IDs, from app_store_search or list_apps."
    },
    "country": {
     "$ref": "country"
    },
    "full": {
     "type": "boolean",
     "description": "Return the whole description and release notes. Default false."
    }
   },
   "required": [
    "appIds"
   ]
  },
  {
   "name": "app_store_reviews",
   "title": "App Store reviews of any app",
   "description": "Written reviews of any app from the public App Store, 50 a page and up to 10 pages, for one storefront at a time. Use it to learn what people praise or complain about in a competitor. For the developer's own apps, `reviews` is better: it has every country, the replies, and more history.\n\nApple's public feed keeps only the most recent reviews, so this is not the app's full history. It has no replies and no country beyond the one asked for. `lastPage` is the last page available. An empty page 1 with `appFound` true usually means no written reviews in that storefront, and `appFound` false that the ID isn't sold there (null: unknown). Apple's feed now and then answers an empty page for an app with reviews, so ask once more before saying so. An empty later page means the feed doesn't reach that far back.",
   "properties": {
    "appId": {
     "type": "string",
     "description": "The app's numeric App Store ID."
    },
    "country": {
     "$ref": "country"
    },
    "page": {
     "type": "integer",
     "minimum": 1,
     "maximum": 10,
     "description": "Which page, 1 to 10. Default 1."
    },
    "sort": {
     "type": "string",
     "enum": [
      "mostRecent",
      "mostHelpful"
     ],
     "description": "Default mostRecent."
    }
   },
   "required": [
    "appId"
   ]
  }
 ]
})orvjson";
}

}  // namespace orv::mcp
