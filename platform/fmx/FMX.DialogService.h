#pragma once
// The program's own message box: a small form in the layer's default look (its font, colours
// and radius), centred on the form that asked, modal to the forms behind it.

#include <QList>
#include <QString>
#include <functional>

class TCommonCustomForm;

class TDialogService {
public:
    // Shows the text and returns when the member closes the box (its OK button, Enter, Escape,
    // Space or the window's close button). Each box stands on its own: however one ends (closed
    // by the member, by CloseMessageBoxes, or freed with the program), the next one shows.
    static void ShowMessage(const QString &text);
    // Ends every box still open, as if its OK was pressed; their callers go on.
    static void CloseMessageBoxes();
    // The boxes open now, the newest last.
    static QList<TCommonCustomForm *> OpenMessageBoxes();
    // Called with the text before each box shows (the program learns that a script runs).
    static inline std::function<void(const QString &text)> BeforeShow;
    // The text of the box's OK button.
    static QString OkText() { return QStringLiteral("Tamam"); }
};
