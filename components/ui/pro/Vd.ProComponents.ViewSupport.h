#pragma once
// The parts of the pro image, web browser and grid that need no control: the picture geometry
// (aspect ratio, centring, placeholder), the web browser's file loading rules (which files, how
// their bytes become a page) and the size limit of a grid that scripts grow cell by cell.

#include "FMX.Grid.h"
#include "System.SysUtils.h"

#include <QByteArray>
#include <QPointF>
#include <QSizeF>
#include <QString>

// A file that is not there (or is no regular file).
VD_DECLARE_EXCEPTION(EFileNotFoundException, EInOutError)

namespace VdProWeb {

// The text of an HTML file's bytes, by its byte-order mark: EF BB BF UTF-8, FF FE UTF-16
// little-endian, FE FF UTF-16 big-endian (each after the mark); no mark: UTF-8.
QString DecodeHtmlBytes(const QByteArray &bytes);
// The text with every code point of 128 or more written as a decimal character reference
// ("&#233;", "&#128512;" for a character beyond the 16-bit plane; a lone surrogate becomes
// "&#65533;") and the control characters below 32 dropped, tab, line feed and carriage return
// kept.
QString EscapeNonAscii(QStringView text);
// fileName expanded to an absolute path: a relative name is taken from folder (the project's
// files), an absolute one stands as it is. Raises EFileNotFoundException ("The specified file was
// not found: %s") when no regular file is there.
QString ExpandFileName(const QString &fileName, const QString &folder);

} // namespace VdProWeb

namespace VdProPicture {

// KeepAspectRatio: the size that keeps ratio (picture width / height) along the side the script
// did not set; unchanged when both or neither side was set or the ratio is not positive.
QSizeF KeepAspect(QSizeF size, double ratio, bool widthSet, bool heightSet);
// CenterInParent: the position that centres size in the parent (when both parent sides are
// above 0; else the position stays).
QPointF Centered(QPointF position, QSizeF size, QSizeF parent);
// UpdatePlaceholder: the top-left corners of the mountain and the sun in a control of size.
QPointF MountainAt(QSizeF control, QSizeF mountain);
QPointF SunAt(QSizeF control, QSizeF sun);

} // namespace VdProPicture

namespace VdProGridLimits {

// The most a script may grow a pro grid to, as any grid (a data set loaded whole is held to the
// same bounds); CheckGrowth raises ERangeError past them.
using GridLimits::kMaxCells;
using GridLimits::kMaxColumns;
using GridLimits::kMaxRows;
inline void CheckGrowth(int columns, int rows)
{
    GridLimits::CheckGrowth("TVDProGrid", columns, rows);
}

} // namespace VdProGridLimits
