// The legacy services beside the libraries under them: 100,000 rows inserted in one
// transaction and read back through TvdSQLiteQuery against the same statements through
// SQLCipher's C API, and SHA-256 and AES-256-CFB over 64 MB against OpenSSL's EVP calls alone.
// Run: build/bench/services/bench_services (pairs side by side: ..._Query / ..._CApi, ..._Ours /
// ..._Evp).

#include "FireDAC.Comp.Client.h"
#include "Vd.LegacyCrypto.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Must stand before the include: SQLCipher's sqlite3.h declares sqlite3_key, which the C API row
// calls, under this macro.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <openssl/evp.h>

namespace {

constexpr int kRows = 100000;
// 67,108,864 bytes, which still fits the int length that EVP_EncryptUpdate takes; a size of 2 GB
// or more would not.
constexpr qsizetype kBytes = qsizetype(64) << 20;

// Both SQLite rows build their inserts here inside the timed part, so the formatting weighs on
// both. The first arg fills both %1 places: i = 100 gives values(100, 'item 100', 3), as 100 % 97
// = 3.
QString InsertText(int i)
{
    return QStringLiteral("insert into items(id, name, qty) values(%1, 'item %1', %2)").arg(i).arg(i % 97);
}

const char *const kCreate = "create table items(id integer primary key, name text, qty integer)";
const char *const kSelect = "select id, name, qty from items order by id";

void BM_SQLite100k_Query(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        TFDConnection connection;
        connection.Params()->Add(QStringLiteral("Database=") + dir.filePath("q.db"));
        connection.Params()->Add(QStringLiteral("CreateDatabase=True"));
        // The same passphrase as the C API row hands to sqlite3_key, so that the two rows compare
        // like with like.
        connection.Params()->Add(QStringLiteral("Password=bench"));
        connection.Open();
        state.ResumeTiming();

        TvdSQLiteQuery query;
        query.SetConnection(&connection);
        query.SQL()->SetText(QString::fromLatin1(kCreate));
        query.Exec();
        // Without an open transaction SQLite would commit after each insert, and the commits would
        // outweigh the statements being compared.
        query.SQL()->SetText(QStringLiteral("begin"));
        query.Exec();
        for (int i = 1; i <= kRows; ++i) {
            query.SQL()->SetText(InsertText(i));
            query.Exec();
        }
        query.SQL()->SetText(QStringLiteral("commit"));
        query.Exec();

        query.SQL()->SetText(QString::fromLatin1(kSelect));
        query.OpenOrExecute();
        // Adds up the number and the decoded text's length, so that both columns are really
        // fetched and converted; DoNotOptimize then keeps the compiler from dropping the loop.
        qint64 sum = 0;
        for (query.FirstRow(); !query.EndOfRows(); query.NextRow())
            sum += query.FieldInteger(QStringLiteral("qty")) + query.FieldText(QStringLiteral("name")).size();
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        query.Close();
        connection.Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SQLite100k_Query)->Unit(benchmark::kMillisecond);

void BM_SQLite100k_CApi(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        sqlite3 *db = nullptr;
        sqlite3_open_v2(dir.filePath("c.db").toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        // The key has to be set before the first statement that touches the database. 5 is the
        // passphrase's length in bytes.
        sqlite3_key(db, "bench", 5);
        // Reads the schema while the timer is stopped, so the work this first access sets off
        // stays out of the figure.
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
        state.ResumeTiming();

        sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        for (int i = 1; i <= kRows; ++i)
            sqlite3_exec(db, InsertText(i).toUtf8().constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);

        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, kSelect, -1, &stmt, nullptr);
        qint64 sum = 0;
        // Result columns count from 0 in kSelect's order: 1 is name, 2 is qty. SQLite's text
        // pointer holds until the next step, so the name is decoded within the loop, into a
        // QString whose size counts UTF-16 units.
        while (sqlite3_step(stmt) == SQLITE_ROW)
            sum += sqlite3_column_int(stmt, 2)
                   + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)),
                                       sqlite3_column_bytes(stmt, 1))
                         .size();
        // Finalized before the close: sqlite3_close_v2 would otherwise keep the connection alive
        // for as long as the statement exists.
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        sqlite3_close_v2(db);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SQLite100k_CApi)->Unit(benchmark::kMillisecond);

const QByteArray &Data64MB()
{
    // Built once, by the first row that asks, and before that row's loop, so filling it is not
    // timed. i * 131 alone repeats every 256 bytes; i >> 9 moves the pattern on by one every 512,
    // so byte 0 is 0 and byte 512 is 1.
    static const QByteArray data = [] {
        QByteArray d(kBytes, Qt::Uninitialized);
        for (qsizetype i = 0; i < d.size(); ++i)
            d[i] = char(i * 131 + (i >> 9));
        return d;
    }();
    return data;
}

void BM_Sha256_64MB_Ours(benchmark::State &state)
{
    const QByteArray &data = Data64MB();
    TVDSHA2Hash sha;
    for (auto _ : state)
        benchmark::DoNotOptimize(sha.HashBytes(data));
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Sha256_64MB_Ours)->Unit(benchmark::kMillisecond);

void BM_Sha256_64MB_Evp(benchmark::State &state)
{
    const QByteArray &data = Data64MB();
    for (auto _ : state) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // One call sets up, hashes and finishes. The buffer has room for EVP's largest digest;
        // SHA-256 fills 32 bytes of it and length receives that count.
        EVP_Digest(data.constData(), size_t(data.size()), digest, &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Sha256_64MB_Evp)->Unit(benchmark::kMillisecond);

// 32 characters, one byte each, make the 256 bits that EVP_aes_256_cfb128 reads through the bare
// pointer; a shorter key would be read past its end.
const QByteArray kKey("0123456789abcdef0123456789abcdef");

// The object's CFB path with a random IV and PKCS#7 padding (as a fresh CFB object encrypts).
void BM_AesCfb256_64MB_Ours(benchmark::State &state)
{
    const QByteArray &data = Data64MB();
    TVDAES aes;
    aes.SetKeyLength(256);
    aes.SetKey(QString::fromLatin1(kKey));
    aes.SetAType(16);
    for (auto _ : state)
        benchmark::DoNotOptimize(aes.EncryptCfbBytes(data));
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_AesCfb256_64MB_Ours)->Unit(benchmark::kMillisecond);

void BM_AesCfb256_64MB_Evp(benchmark::State &state)
{
    const QByteArray &data = Data64MB();
    const unsigned char iv[16] = {};
    for (auto _ : state) {
        // Left uninitialized so that no time goes into clearing 64 MB about to be overwritten. CFB
        // gives as many bytes as it takes, so the data's size is enough and no final call has to
        // flush a last block.
        QByteArray out(data.size(), Qt::Uninitialized);
        EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, EVP_aes_256_cfb128(), nullptr, reinterpret_cast<const unsigned char *>(kKey.constData()), iv);
        int written = 0;
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &written,
                          reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
        EVP_CIPHER_CTX_free(ctx);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_AesCfb256_64MB_Evp)->Unit(benchmark::kMillisecond);

} // namespace

// The main this macro supplies makes no QCoreApplication; a row that needs an event loop would
// need a main of its own.
BENCHMARK_MAIN();
