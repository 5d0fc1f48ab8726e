<?php
// Router for PHP's built-in web server: a Baikal-style site with the CalDAV
// endpoint at /dav.php/ and the /.well-known redirects of Baikal's web-server rules.

// sabre/dav 1.8 predates PHP 8.2: its deprecation notices and load-time warnings
// go to the log, never into a response body.
error_reporting(E_ALL & ~E_DEPRECATED & ~E_USER_DEPRECATED);
ini_set('display_errors', '0');
ini_set('log_errors', '1');

$path = parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH);
if (!is_string($path)) {
    $path = '/';
}

if (preg_match('#^/\.well-known/(caldav|carddav)/?$#', $path)) {
    $host = $_SERVER['HTTP_HOST'] ?? ('127.0.0.1:' . $_SERVER['SERVER_PORT']);
    header('Location: http://' . $host . '/dav.php/', true, 301);
    return true;
}

if ($path === '/dav.php' || strncmp($path, '/dav.php/', 9) === 0) {
    require __DIR__ . '/dav.php';
    return true;
}

if ($path === '/' && in_array($_SERVER['REQUEST_METHOD'], ['GET', 'HEAD'], true)) {
    header('Content-Type: text/html; charset=utf-8');
    echo "<!DOCTYPE html>\n<title>Baikal test server</title>\n<p>CalDAV at <a href=\"/dav.php/\">/dav.php/</a></p>\n";
    return true;
}

http_response_code(404);
header('Content-Type: text/plain; charset=utf-8');
echo "Not found\n";
return true;
