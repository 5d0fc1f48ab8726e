<?php
// Basic authentication against the Digest hashes of the users table, as Baikal
// does when it is set to Basic: md5("user:realm:password") must equal digesta1.

class BaikalBasicAuth extends \Sabre\DAV\Auth\Backend\AbstractBasic
{
    private PDO $pdo;
    private string $realm;

    public function __construct(PDO $pdo, string $realm)
    {
        $this->pdo = $pdo;
        $this->realm = $realm;
    }

    protected function validateUserPass($username, $password)
    {
        $stmt = $this->pdo->prepare('SELECT digesta1 FROM users WHERE username = ?');
        $stmt->execute([$username]);
        $hash = $stmt->fetchColumn();
        return is_string($hash)
            && hash_equals($hash, md5($username . ':' . $this->realm . ':' . $password));
    }
}
