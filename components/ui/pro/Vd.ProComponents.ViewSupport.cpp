/*
 * Turns the bytes of an HTML file into text, text into pure ASCII markup, a file name into a
 * checked absolute path, and picture sizes into positions. The functions share no state, so they
 * can be called in any order. ExpandFileName is the one that looks at the disk and the one that
 * raises; the others just compute a result from their arguments.
 */
#include "Vd.ProComponents.ViewSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace VdProWeb {

QString DecodeHtmlBytes(const QByteArray &bytes)
{
    // The length is compared first, so an empty or very short file matches no mark and is never
    // read past its end.
    const auto starts = [&bytes](std::initializer_list<unsigned char> mark) {
        if (bytes.size() < qsizetype(mark.size()))
            return false;
        qsizetype i = 0;
        for (unsigned char b : mark)
            if (static_cast<unsigned char>(bytes[i++]) != b)
                return false;
        return true;
    };
    if (starts({0xEF, 0xBB, 0xBF}))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
        // The first byte is enough to tell the two orders apart, as both bytes of the mark have
        // matched by now.
        QStringDecoder decoder(bytes[0] == char(0xFF) ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        return decoder.decode(bytes.sliced(2));
    }
    return QString::fromUtf8(bytes);
}

QString EscapeNonAscii(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const auto reference = [&out](char32_t code) {
        out += u"&#";
        out += QString::number(quint32(code));
        out += u';';
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 32) {
            if (c == u'\t' || c == u'\n' || c == u'\r')
                out += QChar(c);
        } else if (c < 128) {
            // Markup characters such as & and < pass unchanged, so tags and references already in
            // the page keep working.
            out += QChar(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // D83D followed by DE00 gives 1F600, written as 128512; the extra step keeps the
            // second half from being read as a lone surrogate.
            reference(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            reference(0xFFFD);
        } else {
            reference(c);
        }
    }
    return out;
}

QString ExpandFileName(const QString &fileName, const QString &folder)
{
    const QString name = QDir::fromNativeSeparators(fileName.trimmed());
    const QString path =
        QDir::cleanPath(QDir::isAbsolutePath(name) ? name : QDir(folder).absolutePath() + u'/' + name);
    // An empty name expands to the folder itself, which is no regular file, so it raises too.
    if (!QFileInfo(path).isFile())
        throw EFileNotFoundException(QStringLiteral("The specified file was not found: %1").arg(path));
    return path;
}

} // namespace VdProWeb

namespace VdProPicture {

QSizeF KeepAspect(QSizeF size, double ratio, bool widthSet, bool heightSet)
{
    // Written as a negation so that a ratio that is not a number is turned away as well.
    if (!(ratio > 0) || widthSet == heightSet)
        return size;
    if (heightSet)
        return QSizeF(size.height() * ratio, size.height());
    return QSizeF(size.width(), size.width() / ratio);
}

QPointF Centered(QPointF position, QSizeF size, QSizeF parent)
{
    // A picture larger than its parent gets a negative position: 140 in 100 starts at -20.
    if (parent.width() > 0 && parent.height() > 0)
        return QPointF((parent.width() - size.width()) / 2, (parent.height() - size.height()) / 2);
    return position;
}

QPointF MountainAt(QSizeF control, QSizeF mountain)
{
    return QPointF(control.width() / 2 - mountain.width() / 2, control.height() / 2 - 2);
}

QPointF SunAt(QSizeF control, QSizeF sun)
{
    return QPointF(control.width() / 2 + 6, control.height() / 2 - sun.height() - 4);
}

} // namespace VdProPicture
