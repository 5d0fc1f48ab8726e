<?php
// Writes N generated to-do items (VTODO) straight into a test server's storage:
// through sabre/dav's PDO backend into the Baikal-like server's SQLite database, or
// as .ics files into Radicale's storage folder. Creates the calendar (VTODO) when
// it is missing. An item already there under the same name is replaced.
// Usage: php seed.php baikal|radicale DATA_DIR USER CALENDAR COUNT FIRST

error_reporting(E_ALL & ~E_DEPRECATED & ~E_USER_DEPRECATED);
ini_set('display_errors', 'stderr');

function fail(string $message): never
{
    fwrite(STDERR, "seed: $message\n");
    exit(1);
}

// The n-th generated item: every one has a summary; some have a due date, a
// priority, a description with non-ASCII text, categories; every fifth is done.
function seed_item(string $calendar, int $n): array
{
    $uid = sprintf('seed-%s-%06d', $calendar, $n);
    $lines = [
        'BEGIN:VCALENDAR',
        'VERSION:2.0',
        'PRODID:-//Quorvel//Test seed//EN',
        'BEGIN:VTODO',
        'UID:' . $uid,
        'DTSTAMP:20260101T090000Z',
        'CREATED:20260101T090000Z',
        'LAST-MODIFIED:20260101T090000Z',
        'SUMMARY:Seeded task ' . $n,
    ];
    if ($n % 3 === 0) {
        $lines[] = 'DUE;VALUE=DATE:' . date('Ymd', gmmktime(0, 0, 0, 1, 1 + $n % 365, 2026));
    }
    if ($n % 4 === 1) {
        $lines[] = 'PRIORITY:' . [1, 5, 9][intdiv($n, 4) % 3];
    }
    if ($n % 7 === 0) {
        $lines[] = 'DESCRIPTION:Notes for task ' . $n . ': Grüße\, café ✓';
    }
    if ($n % 11 === 0) {
        $lines[] = 'CATEGORIES:home,errands';
    }
    if ($n % 5 === 0) {
        $lines[] = 'STATUS:COMPLETED';
        $lines[] = 'COMPLETED:20260102T120000Z';
        $lines[] = 'PERCENT-COMPLETE:100';
    } else {
        $lines[] = 'STATUS:NEEDS-ACTION';
    }
    $lines[] = 'END:VTODO';
    $lines[] = 'END:VCALENDAR';
    return [$uid . '.ics', implode("\r\n", $lines) . "\r\n"];
}

function seed_baikal(string $dataDir, string $user, string $calendar, int $count, int $first): void
{
    require_once 'Sabre/autoload.php';
    require_once __DIR__ . '/baikal/db.php';
    $pdo = baikal_open_db($dataDir);
    $backend = new \Sabre\CalDAV\Backend\PDO($pdo);
    $principal = 'principals/' . $user;

    // SEED_OBJECT_INDEX=1 adds an index on the object table (calendar and name), which sabre/dav 1.8's
    // schema (and so this server as set up) lacks: every lookup of one object then stops scanning
    // the whole table. For measurements of both layouts.
    if (getenv('SEED_OBJECT_INDEX') === '1') {
        $pdo->exec('CREATE INDEX IF NOT EXISTS calendarobjects_by_name ON calendarobjects (calendarid, uri)');
    }
    baikal_write_transaction($pdo, function () use ($pdo, $backend, $principal, $calendar, $count, $first) {
        $id = null;
        foreach ($backend->getCalendarsForUser($principal) as $c) {
            if ($c['uri'] === $calendar) {
                $id = $c['id'];
            }
        }
        if ($id === null) {
            $id = $backend->createCalendar($principal, $calendar, [
                '{DAV:}displayname' => $calendar,
                '{urn:ietf:params:xml:ns:caldav}supported-calendar-component-set' =>
                    new \Sabre\CalDAV\Property\SupportedCalendarComponentSet(['VTODO']),
            ]);
        }
        // The names already there, read once: a lookup per item would scan the whole object
        // table each time (it has no index on the name), which grows with the square of COUNT.
        $existing = [];
        $names = $pdo->prepare('SELECT uri FROM calendarobjects WHERE calendarid = ?');
        $names->execute([$id]);
        foreach ($names->fetchAll(PDO::FETCH_COLUMN) as $uri) {
            $existing[$uri] = true;
        }
        for ($n = $first; $n < $first + $count; $n++) {
            [$name, $data] = seed_item($calendar, $n);
            if (isset($existing[$name])) {
                $backend->updateCalendarObject($id, $name, $data);
            } else {
                $backend->createCalendarObject($id, $name, $data);
            }
        }
    });
}

function seed_radicale(string $dataDir, string $user, string $calendar, int $count, int $first): void
{
    $home = $dataDir . '/collections/collection-root/' . $user;
    $folder = $home . '/' . $calendar;
    if (!is_dir($folder)) {
        if (!is_dir($home) && !mkdir($home, 0777, true)) {
            fail("cannot create $home");
        }
        $tmp = $home . '/.seed-' . getmypid();
        $props = ['C:supported-calendar-component-set' => 'VTODO', 'D:displayname' => $calendar, 'tag' => 'VCALENDAR'];
        if (!mkdir($tmp) || file_put_contents($tmp . '/.Radicale.props', json_encode($props)) === false
            || !rename($tmp, $folder)) {
            fail("cannot create the calendar folder $folder");
        }
    }
    for ($n = $first; $n < $first + $count; $n++) {
        [$name, $data] = seed_item($calendar, $n);
        // Write beside, then rename, so the running server never reads half a file.
        $tmp = $folder . '/.seed-' . $name . '.tmp';
        if (file_put_contents($tmp, $data) === false || !rename($tmp, $folder . '/' . $name)) {
            fail("cannot write $folder/$name");
        }
    }
}

if ($argc !== 7) {
    fail('usage: php seed.php baikal|radicale DATA_DIR USER CALENDAR COUNT FIRST');
}
[, $server, $dataDir, $user, $calendar, $count, $first] = $argv;
if (!is_dir($dataDir)) {
    fail("no such folder: $dataDir");
}
if (!preg_match('/^[A-Za-z0-9._-]+$/', $user) || !preg_match('/^[A-Za-z0-9_-]+$/', $calendar)) {
    fail('user and calendar must be plain names');
}
if (!ctype_digit($count) || !ctype_digit($first)) {
    fail('COUNT and FIRST must be whole numbers');
}
try {
    match ($server) {
        'baikal' => seed_baikal($dataDir, $user, $calendar, (int) $count, (int) $first),
        'radicale' => seed_radicale($dataDir, $user, $calendar, (int) $count, (int) $first),
        default => fail("unknown server: $server"),
    };
} catch (Throwable $e) {
    fail($e->getMessage());
}
