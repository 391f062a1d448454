/*
 * Turns the URLs, registered names and paths a script gives into files on disk, fetching a web
 * file the first time it is asked for. AddAsset and RegisterSound fill two lists, one of name=URL
 * entries and one of sound paths, while ResolveGameAsset and ResolveGameSound do the lookups and
 * go through DownloadIfMissing for web files. A local copy that exists is used as it is, so a web
 * file that changes under the same URL is not fetched again.
 */
#include "Vd.LegacyGameAssets.h"

#include "Vd.SystemGlobals.h"
#include "Vd.UrlDownload.h"

#include "System.SysUtils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace {

// Letters, digits, ".", "-" and "_" only (others become "_"), at most max characters: the part
// of a URL that names a local file can then name nothing else.
QString SafeFilePart(const QString &text, int max)
{
    // The cut comes before the replacement, which swaps character for character: "a b/c.png" with
    // max 5 becomes "a_b_c".
    QString out = text.left(max);
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
                        u == '-' || u == '_';
        if (!ok)
            c = u'_';
    }
    return out;
}

// The extension of a file name, with its dot ("" when none).
QString ExtensionOf(const QString &segment)
{
    const qsizetype dot = segment.lastIndexOf(u'.');
    return dot < 0 ? QString() : QStringLiteral(".") + SafeFilePart(segment.mid(dot + 1), 8);
}

QString FilesFolder()
{
    return TVdSystemGlobals::CurrentAppFilesPath();
}

bool IsFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

TVdGameAssets::TVdGameAssets() = default;

QString TVdGameAssets::AssetNameFromUrl(const QString &url)
{
    // The query goes first, because a slash inside it would be taken for the last one:
    // "pics/run.png?v=1/2" gives "run.png".
    const qsizetype question = url.indexOf(u'?');
    const QString path = question < 0 ? url : url.left(question);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

quint32 TVdGameAssets::TextHash(const QString &text)
{
    // For "ab" the hash is 0x61 after the first unit; rotated it is 0xC20, and xor 0x62 makes
    // 0xC42, which TextHashHex shows as "00000C42".
    quint32 hash = 0;
    for (QChar c : text)
        hash = ((hash << 5) | (hash >> 27)) ^ c.unicode();
    return hash;
}

QString TVdGameAssets::TextHashHex(const QString &text)
{
    return QStringLiteral("%1").arg(TextHash(text), 8, 16, QLatin1Char('0')).toUpper();
}

bool TVdGameAssets::IsWebAddress(const QString &text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool TVdGameAssets::DownloadIfMissing(const QString &url, const QString &path)
{
    if (QFileInfo::exists(path))
        return true;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    return TVdUrlDownload::ToFile(url, path).Ok;
}

QString TVdGameAssets::LocalAssetPath(const QString &url)
{
    // The whole URL picks the file; its own name follows, for whoever looks into the folder.
    const QByteArray digest = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(FilesFolder()).filePath(QStringLiteral("VdGameAsset_") + QString::fromLatin1(digest) +
                                        QStringLiteral("_") + SafeFilePart(AssetNameFromUrl(url), 80));
}

void TVdGameAssets::AddAsset(const QString &url)
{
    if (url.isEmpty())
        return;
    const QString name = AssetNameFromUrl(url);
    const int existing = m_animationList.IndexOfName(name);
    const QString entry = name + QStringLiteral("=") + url;
    if (existing >= 0)
        m_animationList.Put(existing, entry);
    else
        m_animationList.Add(entry);
    // A failed download leaves the entry in the list, so a later ResolveGameAsset of the name
    // tries again.
    ResolveGameAsset(url);
}

QString TVdGameAssets::ResolveGameAsset(const QString &nameOrUrl) const
{
    const QString text = Trim(nameOrUrl);
    if (text.isEmpty())
        return QString();
    QString url = text;
    if (!IsWebAddress(text)) {
        // Registered names are looked up before the disk, so a name wins over a local file with
        // the same text.
        const int index = m_animationList.IndexOfName(text);
        if (index < 0)
            return IsFile(text) ? text : QString();
        url = m_animationList.ValueFromIndex(index);
    }
    const QString path = LocalAssetPath(url);
    return DownloadIfMissing(url, path) ? path : QString();
}

QString TVdGameAssets::ResolveGameSound(const QString &nameOrUrl) const
{
    const QString text = Trim(nameOrUrl);
    if (IsWebAddress(text)) {
        const QString path =
            QDir(FilesFolder()).filePath(QStringLiteral("VdGameSound_") + TextHashHex(text) + ExtensionOf(AssetNameFromUrl(text)));
        return DownloadIfMissing(text, path) ? path : QString();
    }
    return IsFile(text) ? text : QString();
}

int TVdGameAssets::RegisterSound(const QString &soundFileName)
{
    const QString path = ResolveGameSound(soundFileName);
    if (path.isEmpty())
        return -1;
    // An index is a position in m_sounds. The same sound registered twice gets two indexes.
    m_sounds.append(path);
    return int(m_sounds.size()) - 1;
}

QString TVdGameAssets::SoundPath(int index) const
{
    // The -1 of a failed RegisterSound falls outside the range and gives an empty path.
    return index >= 0 && index < m_sounds.size() ? m_sounds.at(index) : QString();
}
