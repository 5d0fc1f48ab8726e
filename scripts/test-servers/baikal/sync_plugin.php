<?php
// WebDAV collection synchronisation (RFC 6578) for the calendars, as Baikal offers it through its
// framework's sync plugin: every write and removal of a calendar's member is logged in the
// calendarchanges table, a calendar's DAV:sync-token names the newest change, and the
// sync-collection REPORT lists the members changed since a token (those gone as 404). Debian's
// sabre/dav 1.8 predates that plugin, so the test server carries this one.

class BaikalSyncPlugin extends \Sabre\DAV\ServerPlugin
{
    const TOKEN_PREFIX = 'http://sabre.io/ns/sync/';

    private PDO $pdo;
    private \Sabre\DAV\Server $server;

    public function __construct(PDO $pdo)
    {
        $this->pdo = $pdo;
    }

    public function getPluginName()
    {
        return 'sync';
    }

    public function initialize(\Sabre\DAV\Server $server)
    {
        $this->server = $server;
        $this->pdo->exec('CREATE TABLE IF NOT EXISTS calendarchanges (id INTEGER PRIMARY KEY AUTOINCREMENT, '
            . 'calendarpath TEXT NOT NULL, uri TEXT NOT NULL)');
        $log = function ($uri) {
            $this->log_change($uri);
        };
        $server->subscribeEvent('afterBind', $log);
        $server->subscribeEvent('afterWriteContent', $log);
        $server->subscribeEvent('afterUnbind', $log);
        $server->subscribeEvent('report', [$this, 'report']);
        $server->subscribeEvent('beforeGetProperties', [$this, 'beforeGetProperties']);
    }

    public function getSupportedReportSet($uri)
    {
        return $this->is_calendar($uri) ? ['{DAV:}sync-collection'] : [];
    }

    public function beforeGetProperties($path, \Sabre\DAV\INode $node, &$requested, &$returned)
    {
        $name = '{DAV:}sync-token';
        if (!($node instanceof \Sabre\CalDAV\ICalendar) || !in_array($name, $requested, true)) {
            return;
        }
        unset($requested[array_search($name, $requested, true)]);
        $returned[200][$name] = self::TOKEN_PREFIX . $this->newest_change();
    }

    public function report($reportName, $dom, $uri)
    {
        if ($reportName !== '{DAV:}sync-collection') {
            return true;
        }
        if (!$this->is_calendar($uri)) {
            throw new \Sabre\DAV\Exception\ReportNotSupported();
        }
        $token = '';
        foreach ($dom->firstChild->childNodes as $child) {
            if (\Sabre\DAV\XMLUtil::toClarkNotation($child) === '{DAV:}sync-token') {
                $token = trim($child->textContent);
            }
        }
        $properties = array_keys(\Sabre\DAV\XMLUtil::parseProperties($dom->firstChild));
        $path = trim($uri, '/');
        $newest = $this->newest_change();
        if ($token === '') {
            $changed = [];
            foreach ($this->server->tree->getNodeForPath($path)->getChildren() as $member) {
                $changed[] = $member->getName();
            }
        } else {
            $since = $this->token_number($token);
            if ($since === null || $since > $newest) {
                $this->refuse_token();
                return false;
            }
            $stmt = $this->pdo->prepare(
                'SELECT DISTINCT uri FROM calendarchanges WHERE calendarpath = ? AND id > ? ORDER BY uri');
            $stmt->execute([$path, $since]);
            $changed = $stmt->fetchAll(PDO::FETCH_COLUMN);
        }

        $base = $this->server->getBaseUri();
        $body = '<?xml version="1.0" encoding="utf-8"?>' . "\n" . '<d:multistatus xmlns:d="DAV:">';
        $present = [];
        foreach ($changed as $member) {
            $memberPath = $path . '/' . $member;
            if ($this->server->tree->nodeExists($memberPath)) {
                $present[] = $memberPath;
                continue;
            }
            $body .= '<d:response><d:href>' . htmlspecialchars($base . \Sabre\DAV\URLUtil::encodePath($memberPath))
                . '</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>';
        }
        if ($present) {
            $found = [];
            foreach ($present as $memberPath) {
                list($props) = $this->server->getPropertiesForPath($memberPath, $properties);
                $found[] = $props;
            }
            $dom = new DOMDocument();
            $dom->loadXML($this->server->generateMultiStatus($found));
            foreach ($dom->documentElement->childNodes as $response) {
                if ($response instanceof DOMElement) {
                    $body .= $dom->saveXML($response);
                }
            }
        }
        $body .= '<d:sync-token>' . self::TOKEN_PREFIX . $newest . '</d:sync-token></d:multistatus>';

        $this->server->httpResponse->sendStatus(207);
        $this->server->httpResponse->setHeader('Content-Type', 'application/xml; charset=utf-8');
        $this->server->httpResponse->sendBody($body);
        return false;
    }

    private function is_calendar($uri)
    {
        try {
            return $this->server->tree->getNodeForPath(trim($uri, '/')) instanceof \Sabre\CalDAV\ICalendar;
        } catch (\Sabre\DAV\Exception\NotFound $e) {
            return false;
        }
    }

    // Logs a change of `uri` when it names a member of a calendar.
    private function log_change($uri)
    {
        $uri = trim($uri, '/');
        $slash = strrpos($uri, '/');
        if ($slash === false || !$this->is_calendar(substr($uri, 0, $slash))) {
            return;
        }
        $stmt = $this->pdo->prepare('INSERT INTO calendarchanges (calendarpath, uri) VALUES (?, ?)');
        $stmt->execute([substr($uri, 0, $slash), substr($uri, $slash + 1)]);
    }

    private function newest_change()
    {
        return (int) $this->pdo->query('SELECT COALESCE(MAX(id), 0) FROM calendarchanges')->fetchColumn();
    }

    private function token_number($token)
    {
        if (strncmp($token, self::TOKEN_PREFIX, strlen(self::TOKEN_PREFIX)) !== 0) {
            return null;
        }
        $number = substr($token, strlen(self::TOKEN_PREFIX));
        return ctype_digit($number) ? (int) $number : null;
    }

    // A token this server never gave: 403 with the DAV:valid-sync-token precondition.
    private function refuse_token()
    {
        $this->server->httpResponse->sendStatus(403);
        $this->server->httpResponse->setHeader('Content-Type', 'application/xml; charset=utf-8');
        $this->server->httpResponse->sendBody('<?xml version="1.0" encoding="utf-8"?>' . "\n"
            . '<d:error xmlns:d="DAV:"><d:valid-sync-token/></d:error>');
    }
}
