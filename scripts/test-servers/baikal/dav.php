<?php
// The CalDAV server: sabre/dav with a PDO (SQLite) backend, principals, calendars,
// the ACL, CalDAV and collection synchronisation plugins, and Digest (or Basic) authentication in
// realm "BaikalDAV".

require_once 'Sabre/autoload.php';
require_once __DIR__ . '/db.php';
require_once __DIR__ . '/basic_auth.php';
require_once __DIR__ . '/sync_plugin.php';

const BAIKAL_REALM = 'BaikalDAV';

$pdo = baikal_open_db(baikal_data_dir());

if (strcasecmp((string) getenv('BAIKAL_AUTH'), 'basic') === 0) {
    $authBackend = new BaikalBasicAuth($pdo, BAIKAL_REALM);
} else {
    $authBackend = new \Sabre\DAV\Auth\Backend\PDO($pdo);
}
$principalBackend = new \Sabre\DAVACL\PrincipalBackend\PDO($pdo);
$calendarBackend = new \Sabre\CalDAV\Backend\PDO($pdo);

$server = new \Sabre\DAV\Server([
    new \Sabre\CalDAV\Principal\Collection($principalBackend),
    new \Sabre\CalDAV\CalendarRootNode($principalBackend, $calendarBackend),
]);
$server->setBaseUri('/dav.php/');
$server->addPlugin(new \Sabre\DAV\Auth\Plugin($authBackend, BAIKAL_REALM));
$server->addPlugin(new \Sabre\DAVACL\Plugin());
$server->addPlugin(new \Sabre\CalDAV\Plugin());
$server->addPlugin(new BaikalSyncPlugin($pdo));
$server->exec();
