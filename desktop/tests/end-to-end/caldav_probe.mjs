// An independent CalDAV client for the end-to-end test: curl with Digest authentication lists a
// calendar (PROPFIND, Depth 1) and reads its objects; a small iCalendar reader picks out VTODOs.
import { spawnSync } from 'node:child_process';

function curl(args, { user, password }) {
  // The credentials go in through curl's configuration on standard input, never the command line.
  const config = `user = "${`${user}:${password}`.replace(/["\\]/g, '\\$&')}"\n`;
  const result = spawnSync('curl', ['--silent', '--show-error', '--fail', '--digest', '--max-time', '20', '-K', '-', ...args], {
    input: config,
    encoding: 'utf8',
    maxBuffer: 16 * 1024 * 1024,
  });
  if (result.error) throw result.error;
  if (result.status !== 0) throw new Error(`curl ${args.join(' ')} failed (${result.status}): ${result.stderr.trim()}`);
  return result.stdout;
}

/** Stores the iCalendar object `text` at `url` (a PUT that makes or replaces it). */
export function putCalendarObject(url, text, credentials) {
  curl(['--request', 'PUT', '--header', 'Content-Type: text/calendar; charset=utf-8', '--data-binary', text, url], credentials);
}

/** The iCalendar objects of the calendar at `url`, each as its address and text. */
export function calendarEntries(url, credentials) {
  const listing = curl(
    [
      '--request', 'PROPFIND',
      '--header', 'Depth: 1',
      '--header', 'Content-Type: application/xml; charset=utf-8',
      '--data', '<?xml version="1.0" encoding="utf-8"?><d:propfind xmlns:d="DAV:"><d:prop><d:getetag/></d:prop></d:propfind>',
      url,
    ],
    credentials,
  );
  const hrefs = [...listing.matchAll(/<(?:[\w-]+:)?href>([^<]*)<\/(?:[\w-]+:)?href>/g)].map((m) => m[1].trim());
  const collection = new URL(url).pathname;
  return hrefs
    .filter((href) => new URL(href, url).pathname !== collection)
    .map((href) => new URL(href, url).href)
    .map((address) => ({ url: address, text: curl([address], credentials) }));
}

/** The iCalendar objects of the calendar at `url`, as their texts. */
export function calendarObjects(url, credentials) {
  return calendarEntries(url, credentials).map((entry) => entry.text);
}

/** Lines of an iCalendar text, unfolded. */
function unfold(text) {
  return text.replace(/\r?\n[ \t]/g, '').split(/\r?\n/).filter((line) => line !== '');
}

/**
 * The VTODOs of an iCalendar text: for each, its properties by name, each a list of
 * { params: { NAME: value }, value }.
 */
export function vtodos(text) {
  const found = [];
  let current = null;
  let depth = 0;
  for (const line of unfold(text)) {
    if (line === 'BEGIN:VTODO') {
      current = new Map();
      depth = 0;
      continue;
    }
    if (!current) continue;
    if (line === 'END:VTODO' && depth === 0) {
      found.push(current);
      current = null;
      continue;
    }
    if (line.startsWith('BEGIN:')) depth += 1;
    else if (line.startsWith('END:')) depth -= 1;
    if (depth > 0) continue;
    const colon = line.search(/:(?=(?:[^"]*"[^"]*")*[^"]*$)/);
    if (colon < 0) continue;
    const [name, ...rawParams] = line.slice(0, colon).split(';');
    const params = {};
    for (const param of rawParams) {
      const eq = param.indexOf('=');
      if (eq > 0) params[param.slice(0, eq).toUpperCase()] = param.slice(eq + 1).replace(/^"|"$/g, '');
    }
    const key = name.toUpperCase();
    if (!current.has(key)) current.set(key, []);
    current.get(key).push({ params, value: line.slice(colon + 1) });
  }
  return found;
}

/**
 * The instant a DUE or DTSTART property names, when it is a UTC date-time or a date-time with a
 * TZID naming `zone` (read in this process's own zone, which the caller sets to `zone`); null for
 * a date, a floating time or any other zone.
 */
export function instantOf(property, zone) {
  const m = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})(Z?)$/.exec(property.value);
  if (!m) return null;
  const [, y, mo, d, h, mi, s, utc] = m;
  if (utc) return new Date(Date.UTC(+y, +mo - 1, +d, +h, +mi, +s));
  const tzid = property.params.TZID?.replace(/^\//, '');
  if (tzid !== zone) return null;
  return new Date(+y, +mo - 1, +d, +h, +mi, +s);
}
