<?php
// Opens the server's SQLite database (PDO) the same way for the server and the helpers.

function baikal_open_db(string $dataDir): PDO
{
    $pdo = new PDO('sqlite:' . $dataDir . '/db.sqlite');
    $pdo->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);
    // Parallel workers wait for each other's writes instead of failing at once.
    $pdo->setAttribute(PDO::ATTR_TIMEOUT, 30);
    $pdo->exec('PRAGMA busy_timeout = 30000');
    return $pdo;
}

function baikal_data_dir(): string
{
    $dir = getenv('BAIKAL_DATA_DIR');
    if (!is_string($dir) || $dir === '' || !is_dir($dir)) {
        throw new RuntimeException('BAIKAL_DATA_DIR does not name a folder');
    }
    return $dir;
}

// Runs $work in a transaction that takes the write lock up front: a transaction that
// reads first and writes later fails at once ("database is locked") when a server
// worker wrote in between, without waiting for the busy timeout.
function baikal_write_transaction(PDO $pdo, callable $work): void
{
    $pdo->exec('BEGIN IMMEDIATE');
    try {
        $work();
        $pdo->exec('COMMIT');
    } catch (Throwable $e) {
        $pdo->exec('ROLLBACK');
        throw $e;
    }
}
