<?php
// Prepares a Baikal-style database: sabre/dav's SQLite schema (WAL mode), the test
// user (Digest hash in realm "BaikalDAV"), its principals, a task calendar (VTODO)
// and an event calendar (VEVENT). Safe to run again: it only adds what is missing
// and sets the user's password to the one given.
// Environment: BAIKAL_DATA_DIR, DAV_USER, DAV_PASSWORD.

error_reporting(E_ALL & ~E_DEPRECATED & ~E_USER_DEPRECATED);
ini_set('display_errors', 'stderr');

require_once 'Sabre/autoload.php';
require_once __DIR__ . '/db.php';

const REALM = 'BaikalDAV';
const SCHEMA_DIR = '/usr/share/doc/php-sabre-dav/examples/sql';
const SCHEMA_FILES = ['sqlite.users.sql', 'sqlite.principals.sql', 'sqlite.calendars.sql', 'sqlite.locks.sql'];

// The same tables as sabre/dav 1.8's SQLite schema files, for systems that leave
// package documentation out.
const SCHEMA_FALLBACK = <<<'SQL'
CREATE TABLE users (id integer primary key asc, username TEXT, digesta1 TEXT, UNIQUE(username));
CREATE TABLE principals (id INTEGER PRIMARY KEY ASC, uri TEXT, email TEXT, displayname TEXT, vcardurl TEXT, UNIQUE(uri));
CREATE TABLE groupmembers (id INTEGER PRIMARY KEY ASC, principal_id INTEGER, member_id INTEGER, UNIQUE(principal_id, member_id));
CREATE TABLE calendarobjects (id integer primary key asc, calendardata blob, uri text, calendarid integer,
    lastmodified integer, etag text, size integer, componenttype text, firstoccurence integer, lastoccurence integer);
CREATE TABLE calendars (id integer primary key asc, principaluri text, displayname text, uri text, ctag integer,
    description text, calendarorder integer, calendarcolor text, timezone text, components text, transparent bool);
CREATE TABLE locks (id integer primary key asc, owner text, timeout integer, created integer, token text,
    scope integer, depth integer, uri text);
SQL;

// The calendars every test user gets: uri => [display name, component, colour, order].
const CALENDARS = [
    'tasks' => ['Tasks', 'VTODO', '#3b82f6ff', 1],
    'events' => ['Events', 'VEVENT', '#ef4444ff', 2],
];

function fail(string $message): never
{
    fwrite(STDERR, "baikal setup: $message\n");
    exit(1);
}

function create_schema(PDO $pdo): void
{
    $statements = [];
    $files = array_map(fn ($f) => SCHEMA_DIR . '/' . $f, SCHEMA_FILES);
    if (count(array_filter($files, 'is_readable')) === count($files)) {
        foreach ($files as $file) {
            $sql = file_get_contents($file);
            // The example files also add an "admin" user and principals: leave those out.
            $sql = preg_replace('/^\s*INSERT INTO[^;]*;/ims', '', $sql);
            $sql = preg_replace('/^\s*(BEGIN TRANSACTION|COMMIT)\s*;/im', '', $sql);
            $statements[] = $sql;
        }
    } else {
        $statements[] = SCHEMA_FALLBACK;
    }
    baikal_write_transaction($pdo, function () use ($pdo, $statements) {
        foreach ($statements as $sql) {
            $pdo->exec($sql);
        }
    });
}

$user = getenv('DAV_USER');
$password = getenv('DAV_PASSWORD');
if (!is_string($user) || !preg_match('/^[A-Za-z0-9._-]+$/', $user)) {
    fail('DAV_USER must be a plain user name');
}
if (!is_string($password) || $password === '') {
    fail('DAV_PASSWORD must be set');
}

try {
    $dataDir = baikal_data_dir();
    $fresh = !file_exists($dataDir . '/db.sqlite');
    $pdo = baikal_open_db($dataDir);
    $pdo->exec('PRAGMA journal_mode = WAL');
    if ($fresh) {
        create_schema($pdo);
    }

    baikal_write_transaction($pdo, function () use ($pdo, $user, $password) {
        $digest = md5($user . ':' . REALM . ':' . $password);
        $pdo->prepare('INSERT INTO users (username, digesta1) VALUES (?, ?)
                       ON CONFLICT(username) DO UPDATE SET digesta1 = excluded.digesta1')
            ->execute([$user, $digest]);

        $principal = 'principals/' . $user;
        $addPrincipal = $pdo->prepare('INSERT OR IGNORE INTO principals (uri, email, displayname) VALUES (?, ?, ?)');
        $addPrincipal->execute([$principal, $user . '@example.com', $user]);
        $addPrincipal->execute([$principal . '/calendar-proxy-read', null, null]);
        $addPrincipal->execute([$principal . '/calendar-proxy-write', null, null]);

        $backend = new \Sabre\CalDAV\Backend\PDO($pdo);
        $existing = array_column($backend->getCalendarsForUser($principal), 'uri');
        foreach (CALENDARS as $uri => [$name, $component, $color, $order]) {
            if (in_array($uri, $existing, true)) {
                continue;
            }
            $backend->createCalendar($principal, $uri, [
                '{DAV:}displayname' => $name,
                '{urn:ietf:params:xml:ns:caldav}supported-calendar-component-set' =>
                    new \Sabre\CalDAV\Property\SupportedCalendarComponentSet([$component]),
                '{http://apple.com/ns/ical/}calendar-color' => $color,
                '{http://apple.com/ns/ical/}calendar-order' => $order,
            ]);
        }
    });
} catch (Throwable $e) {
    fail($e->getMessage());
}
