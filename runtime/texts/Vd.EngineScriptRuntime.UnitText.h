#pragma once
// Unit text preparation: the rewrites a project unit's source and form design go through before
// the runtime hands them to a dialect. Pure text transformations.
//
// A design is a form text: blocks that open with "object Name: TClass" (or "inherited",
// "inline"), hold property and event lines, and close with "end"; collection items open with
// "item" and close with "end" (the last one with "end>").

#include "Vd.Scripter.h"

#include <QString>

// CR LF and lone CR become LF.
QString UnifyLineBreaks(const QString &text);

// Line breaks unified to LF; "X.Items.Add(" (any case, any blanks around the dots and before
// the parenthesis) becomes "X.AddItem(" in code, never inside a string or comment of the
// dialect (a design's lexis is the Pascal dialect's). The call is padded with blanks to the
// written length and keeps its line breaks, so lines and columns stay those of the text as
// written.
QString NormalizeUnitText(const QString &text, TVdScriptLanguage language = slMRVPascal);

// Moves the design's event lines ("OnClick = Button1Click") into one "SaveEvents.Strings"
// block after its first line, as "Owner.Event=Handler" entries; the form's own events are owned
// by Self. A clickable control that is not the form gains "HitTest = True". An existing event
// block is dropped. A blank design comes back unchanged.
QString ConvertDesignEvents(const QString &design, const QString &unitName);

// The class of the design's first "object" line; "T" + unitName when it has none.
QString FormClassNameOf(const QString &convertedDesign, const QString &unitName);

// Turns "{$FORM ...}" (design units only; added when missing) and "{$CLASS ...}" into the
// commented directives "//{$FORM TClass, File" and "//{$CLASS TName}" the dialects read. The
// author's lines stay where they were: only a missing form directive adds a line, in front.
QString RewriteUnitDirectives(const QString &source, bool hasDesign, const QString &formClassName,
                              const QString &unitName);

// A class unit carries "$CLASS" anywhere in its rewritten source (any case).
bool IsClassUnitText(const QString &rewrittenSource);
