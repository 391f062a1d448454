#pragma once
// Page encryption of the SQLite engine (SQLCipher 4, built into the program with OpenSSL).
//
// SQLCipher encrypts pages with AES-256-CBC only; files this program wrote with "Encrypt" =
// "aes-128" use AES-128-CBC. The engine's crypto provider is therefore extended: a key given
// through KeyDatabase picks the page cipher of that one database, every other key (an ATTACH
// with KEY in a script's SQL) keeps SQLCipher's AES-256-CBC. Key derivation, HMAC and random
// bytes stay SQLCipher's own.

#include <QByteArray>

struct sqlite3;

enum class TPageCipher { Aes256Cbc, Aes128Cbc };

// sqlite3_key for the main database of db with the given page cipher; the engine's result code.
int KeyDatabase(sqlite3 *db, const QByteArray &key, TPageCipher cipher);
