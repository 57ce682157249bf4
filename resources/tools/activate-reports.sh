#!/bin/sh
# activate-reports: asks App Store Connect to make analytics reports for your apps.
#
# Apple makes an app's analytics reports only once the app has two analytics report requests: an
# ONGOING one (daily reports from now on) and a ONE_TIME_SNAPSHOT one (the past data, once). Only an
# API key with the Admin role may create them. This tool reads your Admin key file on this
# computer, signs a token with it that lasts 19 minutes, shows what it will change, asks, and then
# creates the requests that are missing. The key goes nowhere; only the signed token goes to Apple.
#
# Needs sh, curl and openssl (every Mac and most Linux systems have them).
#
# Usage: activate-reports --issuer <issuer ID> --app <app ID>=<name> [--new-history <app ID>] ...
#                         [--key-file <path>] [--key-id <key ID>] [--yes]
#   --new-history <id>  ask for past data again although a past-data request exists
#   --key-file, --key-id, --yes  answer the questions the tool would otherwise ask
# ORVENNA_ASC_BASE_URL replaces https://api.appstoreconnect.apple.com (https, or plain http on
# 127.0.0.1, ::1 or localhost) to try the tool against a local stand-in.
set -u
umask 077

# Every line goes out through printf's %s: echo would read backslashes in an app's name as escapes
# (under dash "\c" ends the output, "\033" becomes a terminal control code).
say() {
  printf '%s\n' "$1"
}

fail() {
  printf 'activate-reports: %s\n' "$1" >&2
  exit 1
}

ask() {
  # The question goes to the terminal, the answer comes from it: stdin may be the pipe of the paste.
  printf '%s' "$1" >/dev/tty || fail "no terminal to ask on; pass --key-file, --key-id and --yes"
  IFS= read -r answer </dev/tty || answer=''
}

api=https://api.appstoreconnect.apple.com
if [ -n "${ORVENNA_ASC_BASE_URL:-}" ]; then
  case $ORVENNA_ASC_BASE_URL in
    https://*|http://127.0.0.1|http://127.0.0.1:*|http://localhost|http://localhost:*|http://\[::1\]|http://\[::1\]:*)
      api=${ORVENNA_ASC_BASE_URL%/} ;;
    *) printf 'activate-reports: ignoring ORVENNA_ASC_BASE_URL (https, or http on a loopback host only)\n' >&2 ;;
  esac
fi

issuer='' apps='' new_history=' ' key_file='' key_id='' yes=''
while [ $# -gt 0 ]; do
  case $1 in
    --issuer) [ $# -ge 2 ] || fail "--issuer needs a value"; issuer=$2; shift 2 ;;
    --app) [ $# -ge 2 ] || fail "--app needs a value"
      id=${2%%=*}
      case $id in ''|*[!0-9]*) fail "not an App Store app ID: $id" ;; esac
      # One app per line below: control characters (a line break above all) leave the name.
      name=$(printf '%s' "${2#*=}" | tr -d '\000-\037\177')
      apps="$apps$id=$name
"
      shift 2 ;;
    --new-history) [ $# -ge 2 ] || fail "--new-history needs a value"; new_history="$new_history$2 "; shift 2 ;;
    --key-file) [ $# -ge 2 ] || fail "--key-file needs a value"; key_file=$2; shift 2 ;;
    --key-id) [ $# -ge 2 ] || fail "--key-id needs a value"; key_id=$2; shift 2 ;;
    --yes) yes=1; shift ;;
    *) fail "unknown argument: $1" ;;
  esac
done
printf '%s' "$issuer" | grep -Eq '^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$' ||
  fail "the issuer ID is missing or not in the form App Store Connect shows"
[ -n "$apps" ] || { say "No apps were given, so there is nothing to activate."; exit 0; }
command -v curl >/dev/null || fail "curl is not installed"
command -v openssl >/dev/null || fail "openssl is not installed"

if [ -z "$key_file" ]; then
  ask "Drag your Admin key file (.p8) here, or type its path, then press Return: "
  key_file=$(printf '%s' "$answer" | sed -e "s/^[[:space:]]*//" -e "s/[[:space:]]*\$//" -e "s/^'\\(.*\\)'\$/\\1/" -e 's/^"\(.*\)"$/\1/')
fi
[ -r "$key_file" ] || fail "can't read the key file: $key_file"
openssl pkey -in "$key_file" -noout 2>/dev/null || fail "that file isn't an App Store Connect key (.p8)"
if [ -z "$key_id" ]; then
  case ${key_file##*/} in
    AuthKey_*.p8) key_id=${key_file##*/AuthKey_}; key_id=${key_id#AuthKey_}; key_id=${key_id%.p8} ;;
  esac
fi
printf '%s' "$key_id" | grep -Eq '^[A-Z0-9]{10}$' || {
  ask "Enter the key ID shown next to the key in App Store Connect: "
  key_id=$(printf '%s' "$answer" | tr -d '[:space:]' | tr '[:lower:]' '[:upper:]')
}
printf '%s' "$key_id" | grep -Eq '^[A-Z0-9]{10}$' || fail "a key ID is 10 letters and digits"

work=$(mktemp -d) || fail "can't make a temporary folder"
trap 'rm -rf -- "$work"' EXIT
trap 'exit 1' HUP INT TERM

b64url() { openssl base64 -A | tr '+/' '-_' | tr -d '='; }
# Hex text to bytes, through printf's octal escapes.
unhex() {
  escapes=''
  for byte in $(printf '%s' "$1" | sed 's/../& /g'); do
    escapes="$escapes\\$(printf '%03o' "$((0x$byte))")"
  done
  printf "$escapes"
}
# A DER INTEGER's hex as exactly 32 bytes.
fit32() {
  value=$1
  while [ ${#value} -gt 64 ]; do
    case $value in 00*) value=${value#00} ;; *) return 1 ;; esac
  done
  while [ ${#value} -lt 64 ]; do value=0$value; done
  printf '%s' "$value"
}
# An ES256 signature of the text: openssl writes DER (a SEQUENCE of r and s), a token wants r and s
# as 32 bytes each.
sign() {
  der=$(printf '%s' "$1" | openssl dgst -sha256 -sign "$key_file" | od -An -v -tx1 | tr -d ' \n') || return 1
  rest=${der#30??}
  rest=${rest#02}; length=$(printf '%s' "$rest" | cut -c1-2); rest=${rest#??}
  r=$(printf '%s' "$rest" | cut -c1-$((2 * 0x$length))); rest=${rest#"$r"}
  rest=${rest#02}; length=$(printf '%s' "$rest" | cut -c1-2); rest=${rest#??}
  s=$(printf '%s' "$rest" | cut -c1-$((2 * 0x$length)))
  r=$(fit32 "$r") && s=$(fit32 "$s") || return 1
  unhex "$r$s" | b64url
}

now=$(date +%s)
header=$(printf '{"alg":"ES256","kid":"%s","typ":"JWT"}' "$key_id" | b64url)
payload=$(printf '{"iss":"%s","iat":%s,"exp":%s,"aud":"appstoreconnect-v1"}' "$issuer" "$now" "$((now + 1140))" | b64url)
signature=$(sign "$header.$payload") || fail "couldn't sign with that key; is it an App Store Connect key?"
# The token goes to curl in a file, never on a command line other processes can read.
printf 'Authorization: Bearer %s\n' "$header.$payload.$signature" >"$work/auth"

# request <method> <path> [<body>]: the answer's body in $work/body, its HTTP status in $status.
request() {
  if [ $# -ge 3 ]; then
    printf '%s' "$3" >"$work/request"
    status=$(curl -sS --max-time 60 -o "$work/body" -w '%{http_code}' -X "$1" -H "@$work/auth" \
      -H 'Content-Type: application/json' --data-binary "@$work/request" "$api$2") || status=000
  else
    status=$(curl -sS --max-time 60 -o "$work/body" -w '%{http_code}' -H "@$work/auth" "$api$2") || status=000
  fi
}
key_refused() {
  case $status in
    401) fail "Apple didn't accept that key. Make sure it's from the same team as these apps." ;;
    403) fail "That key doesn't have the Admin role. Choose a key with the Admin role." ;;
  esac
}

say "Checking your apps with Apple..."
plan=''
while IFS= read -r entry; do
  [ -n "$entry" ] || continue
  id=${entry%%=*} name=${entry#*=}
  request GET "/v1/apps/$id/analyticsReportRequests?limit=200"
  key_refused
  [ "$status" = 200 ] || fail "couldn't read the report requests of $name (HTTP $status)"
  requests=$(tr -d ' \t\r\n' <"$work/body")
  daily=yes past=yes
  case $requests in *'"accessType":"ONGOING","stoppedDueToInactivity":false'*) daily=no ;; esac
  case $requests in *'"accessType":"ONE_TIME_SNAPSHOT"'*) past=no ;; esac
  case $new_history in *" $id "*) past=yes ;; esac
  if [ $daily = no ] && [ $past = no ]; then
    say "  $name: already active"
  else
    what=''
    [ $daily = yes ] && what='daily reports (ONGOING)'
    [ $past = yes ] && what="${what:+$what and }past data (ONE_TIME_SNAPSHOT)"
    say "  $name: will ask for $what"
    plan="$plan$id $daily $past $name
"
  fi
done <<APPS
$apps
APPS

[ -n "$plan" ] || { say "Nothing needs to change."; exit 0; }
if [ -z "$yes" ]; then
  ask "Ask Apple for these reports now? [y/N] "
  case $answer in [Yy]*) ;; *) say "Nothing was changed."; exit 0 ;; esac
fi

failed=0
while IFS=' ' read -r id daily past name; do
  [ -n "$id" ] || continue
  for kind in ONGOING ONE_TIME_SNAPSHOT; do
    if [ $kind = ONGOING ]; then [ "$daily" = yes ] || continue; else [ "$past" = yes ] || continue; fi
    request POST /v1/analyticsReportRequests \
      "{\"data\":{\"type\":\"analyticsReportRequests\",\"attributes\":{\"accessType\":\"$kind\"},\"relationships\":{\"app\":{\"data\":{\"type\":\"apps\",\"id\":\"$id\"}}}}}"
    key_refused
    case $status in
      2??) say "  $name: asked for $kind" ;;
      409) if [ $kind = ONGOING ]; then
             say "  $name: Apple wouldn't restart this app's stopped daily reports"; failed=1
           else
             say "  $name: past data was already requested"
           fi ;;
      *) say "  $name: $kind failed (HTTP $status)"; failed=1 ;;
    esac
  done
done <<PLAN
$plan
PLAN

if [ $failed = 0 ]; then
  say "Done. Go back to Orvenna and click Check Again."
else
  say "Some requests failed; see above. Go back to Orvenna and click Check Again." >&2
  exit 1
fi
