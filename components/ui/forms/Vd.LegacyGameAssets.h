#pragma once
// TVdGameAssets: the asset and sound registry of the game form. Assets are pictures (bitmap
// strips) a script names by URL or by the file name of a URL it registered; sounds are files a
// script names by URL or by a local path. Web files are downloaded once into the current
// project's files folder and used from there.
//
// Downloads: http and https only (also on redirects), with connect and total time-outs, into a
// temporary file that replaces the local copy only when the whole body arrived with status 200.
// They are synchronous: the game form asks for a file when it needs it. Local copies are named
// after a hash of the whole URL, so two URLs that end in the same file name never share one.
// Nothing here raises: a missing file or a failed download gives an empty path. Main thread.

#include "System.Classes.h"

#include <QString>
#include <QStringList>

class TVdGameAssets {
public:
    TVdGameAssets();

    // The text before the first "?", then the part after its last "/".
    static QString AssetNameFromUrl(const QString &url);
    // A 32-bit value from 0: for each UTF-16 unit, rotated left by 5 bits, then xor the unit.
    static quint32 TextHash(const QString &text);
    // TextHash as 8 upper-case hexadecimal digits.
    static QString TextHashHex(const QString &text);
    // Starts with "http://" or "https://" in any case.
    static bool IsWebAddress(const QString &text);
    // True when path exists, else when the download of url into path succeeded.
    static bool DownloadIfMissing(const QString &url, const QString &path);

    // Registers url under AssetNameFromUrl(url) (a later URL of the same name takes the name
    // over) and downloads it ahead of use. Empty text does nothing.
    void AddAsset(const QString &url);
    // A URL, or a registered name, to the local copy; another text to itself when such a file
    // exists; else empty.
    QString ResolveGameAsset(const QString &nameOrUrl) const;
    // A URL to its local copy "VdGameSound_" + TextHashHex + the extension; another text to
    // itself when such a file exists; else empty.
    QString ResolveGameSound(const QString &nameOrUrl) const;
    // ResolveGameSound, appended: its index, or -1 when nothing resolved.
    int RegisterSound(const QString &soundFileName);
    int SoundCount() const { return int(m_sounds.size()); }
    QString SoundPath(int index) const;

    // The registered assets: name=URL entries.
    const TStringList &AnimationList() const { return m_animationList; }
    // The local copy of an asset URL (nothing is downloaded).
    static QString LocalAssetPath(const QString &url);

private:
    TStringList m_animationList;
    QStringList m_sounds;
};
