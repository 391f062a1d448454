#pragma once
// The standard function library ("General"): the routines every script calls without naming a
// unit — text, numbers, dates, variant arrays, dialogs, text files, the last exception — and
// the Create/Free pair of every object.
//
// Every routine is a stateless native handler; the table in uSystemLibrary.cpp lists them with
// their registration data, and the handlers live by concern in uSystemLibrary.<Concern>.cpp.

#include "diLibrary.h"

#include <QFile>
#include <QString>

#include <memory>

class TdiSystemLibrary : public TdiDirovaerLibrary {
    Q_GADGET
public:
    TClass HostClass() const override { return &staticMetaObject; }
    using TdiDirovaerLibrary::TdiDirovaerLibrary;

    static QString ClassLibraryName() { return QStringLiteral("General"); }
    QString LibraryName() const override { return ClassLibraryName(); }
    void Init() override;
};

// The members of TComponent that scripts call (FindComponent, Components, InsertComponent,
// RemoveComponent, DestroyComponents): defined on the scripter's class for TComponent, with
// data as the handlers' data. Moving or freeing components is refused for what the script may
// not free.
void DefineComponentMembers(TdiClass *component, void *data);

// The run-time library's I/O failure, carrying the operating-system style code ("I/O error 103").
class EInOutErrorCode : public EInOutError {
public:
    explicit EInOutErrorCode(int code);
    const char *ClassName() const override { return "EInOutError"; }
    int ErrorCode = 0;
};

// I/O result codes of the text-file layer.
enum : int {
    ioFileNotFound = 2,
    ioPathNotFound = 3,
    ioAccessDenied = 5,
    ioFileNotOpen = 103,
    ioNotOpenForInput = 104,
    ioNotOpenForOutput = 105,
};

// The object behind a script variable of file type: a text file assigned to a name, opened for
// reading, writing or appending, written with LF line breaks.
class TFileClass : public QObject, public TObject {
    Q_OBJECT
public:
    enum TMode { fmClosed, fmInput, fmOutput };

    // Assigns the name; nothing is opened. A name longer than 259 units raises I/O error 3.
    explicit TFileClass(const QString &fileName);
    // Never throws: an open file is closed quietly.
    ~TFileClass() override;

    QString ClassName() const override { return QStringLiteral("TFileClass"); }

    // Each answers the I/O result: 0 on success.
    int Reset();
    int Rewrite();
    int Append();
    int Close();
    int Write(const QString &text);
    int ReadLn(QString &line);
    int Eof(bool &atEnd);
    int FilePos(qint64 &blocks) const;
    int FileSize(qint64 &blocks) const;

    TMode Mode() const { return m_mode; }
    const QString &FileName() const { return m_fileName; }

    // Raises the I/O error for a non-zero result.
    static void Check(int ioResult);

    // The unit whose run assigned the file (compared, never used). ReleaseUnitFiles frees the
    // files of a unit that its script left behind.
    void SetOwnerUnit(const void *unit) { m_ownerUnit = unit; }
    static void ReleaseUnitFiles(const void *unit);

private:
    int Open(QIODevice::OpenMode mode, TMode fileMode);

    QString m_fileName;
    std::unique_ptr<QFile> m_file;
    TMode m_mode = fmClosed;
    const void *m_ownerUnit = nullptr;
};
