// Closing the program's window while a project's script waits on something (its message, a
// modal form, a message inside a handler of that modal form) ends the project and the program:
// the event loop returns, as the program's exec does when it ends.

#include "MainFormFixture.h"

#include "FMX.DialogService.h"
#include "FMX.Ani.h"
#include "FMX.Edit.h"
#include "FMX.Forms.h"
#include "Vd.ProjectRunner.h"
#include "Vd.VandrelRttiBridge.Forms.h"
#include "diRunWatch.h"
#include "uAppDialogs.h"
#include "uProgram.h"
#include "SanitizerBuild.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QAbstractButton>
#include <QTimer>
#include <QWindow>

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <ctime>
#include <unistd.h>

namespace {

const char kDesign[] = "object MainForm: TMainForm\n  Caption = 'Modal'\n  ClientWidth = 200\n  ClientHeight = 120\n"
                       "  OnShow = FormShow\nend";
const char kCode[] = "//{$FORM TMainForm, MainForm}\nprocedure FormShow(Sender);\nbegin\n"
                     "  ShowMessage('modal içinde');\n  VandrelLog('after the message in the modal form');\nend;\n\n"
                     "begin\nend.";

class ProgramQuitTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        static const bool installed = [] {
            InstallScriptServices(); // the component families, as the program has them
            return true;
        }();
        (void)installed;
        TProjectRunner &runner = ProjectRunner();
        runner.Shutdown(); // a session manager another test's seams made
        runner.SetProjectSource(TProjectRunner::ProductionSource());
        runner.SetHostFactory(&TProjectRunner::ProductionHost);
        RememberMember(kEmail);
        AddProject(kEmail);
    }
    void TearDown() override
    {
        TDialogService::BeforeShow = nullptr;
        Application()->SetMainForm(nullptr);
        ProjectRunner().Shutdown(); // the next test's seams make their own session manager
        QCoreApplication::processEvents();
        MainFormTest::TearDown();
    }

    void AddUnit(const char *module, const QString &name, const QString &kind, const QString &text)
    {
        server.With([&](TStandInData &d) {
            TStandInModuleRow r;
            r.ProjectGuid = "P1";
            r.Module = QString::fromLatin1(module);
            r.ParamGuid = name.contains('_') ? name.section('_', 0, 0) : "P1" + name;
            r.ParamName = name;
            r.ValueStr = kind;
            r.ValueText = text;
            d.ModuleRows.append(r);
        });
    }

    // Opens the project inside the program's event loop; its first message closes the window
    // as its frame button does. The loop's return code (7: it did not return by itself).
    int RunUntilTheWindowCloses()
    {
        Start();
        EXPECT_TRUE(WaitUntil([&] { return AppsShown(); }, 10000));
        Application()->SetMainForm(form.get());
        TDialogService::BeforeShow = [this](const QString &text) {
            shown << text;
            if (shown.size() == 1)
                QTimer::singleShot(100, form.get(), [this] { form->View()->window()->close(); }); // its ✕
        };
        QTimer::singleShot(0, [this] {
            ProjectRunner().OpenProject("F1", "P1", "Demo", 1, [this](const QString &t) { log << t; }, nullptr,
                                        [this](const QString &t) { errors << t; }, nullptr);
        });
        QTimer::singleShot(20000, [] { QCoreApplication::exit(7); });
        return QCoreApplication::exec();
    }

    static constexpr const char *kEmail = "uye@ornek.com";
    QStringList shown, log, errors;
};

} // namespace

TEST_F(ProgramQuitTest, ClosingTheWindowInsideAScriptsWaitEndsTheProjectAndTheProgram)
{
    struct TCase {
        const char *name;
        const char *main;
        bool form;
    };
    const TCase cases[] = {
        {"a message of the main block",
         "begin\n  ShowMessage('bir');\n  ShowMessage('iki');\n  VandrelLog('after the messages');\nend.", false},
        {"a message in a modal form's handler, the main block waiting on that form",
         "uses MainForm;\nvar f;\nbegin\n  f := TMainForm.Create(nil);\n  f.ShowModal;\n"
         "  ShowMessage('iki');\n  VandrelLog('after the modal form');\nend.",
         true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        server.With([](TStandInData &d) { d.ModuleRows.clear(); });
        AddUnit("PROJECT.SCRIPT", "MAIN", "", QString::fromUtf8(c.main));
        if (c.form) {
            AddUnit("PROJECT.SCRIPT.UNIT", "g1_MainForm.dfm", "MRFormDesign", kDesign);
            AddUnit("PROJECT.SCRIPT.UNIT", "g2_MainForm", "MRFormCode", kCode);
        }
        shown.clear();
        log.clear();
        errors.clear();
        EXPECT_EQ(RunUntilTheWindowCloses(), 0) << "the program's loop did not end: " << log.join('\n').toStdString();
        EXPECT_EQ(shown.size(), 1) << "the script went on after the window closed: " << shown.join('|').toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_FALSE(form->GetVisible());
        EXPECT_FALSE(ProjectRunner().IsRunning());
        EXPECT_FALSE(ProjectRunner().IsScriptBusy());
        EXPECT_FALSE(TdiRunWatch::Stopping());
        EXPECT_TRUE(TDialogService::OpenMessageBoxes().isEmpty());
        EXPECT_FALSE(TVdFormBridge::HasOpenScriptForm());
        for (const QString &line : log)
            EXPECT_FALSE(line.contains("after the")) << line.toStdString();
        Application()->SetMainForm(nullptr);
        form.reset();
        QCoreApplication::processEvents();
    }
}

namespace {

// A close of the window as the window system sends it: on an X server the window manager's
// WM_DELETE_WINDOW message (which the toolkit drops for a window a modal box blocks); without
// one, the close event itself, queued.
void SendWindowSystemClose(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        QCoreApplication::postEvent(window, new QCloseEvent);
        return;
    }
    xcb_connection_t *c = x11->connection();
    const auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    xcb_flush(c);
}

} // namespace

// The program's window is closed while a main block loops without giving the loop back: the
// close is sent before the stop question is up (it waits in the queue until the question's
// loop turns) or while it is up. The question stands on the program's window and blocks no
// window in the toolkit's sense (a window system's close meant for a blocked window is
// dropped); the close takes it down, stops the script and ends the program. ctest runs it on an
// X server too (ProgramCloseUnderXvfb), where the close is the window manager's message.
TEST_F(ProgramQuitTest, ClosingTheWindowAroundTheStopQuestionEndsTheProgram)
{
    AddUnit("PROJECT.SCRIPT", "MAIN", "",
            "var i;\nbegin\n  VandrelLog('looping');\n  i := 0;\n  while True do\n    i := i + 1;\nend.");
    ProjectRunner().UnresponsiveMs = 300;
    for (const bool beforeTheQuestion : {false, true}) {
        SCOPED_TRACE(beforeTheQuestion ? "sent before the question" : "sent while the question is up");
        log.clear();
        errors.clear();
        Start();
        ASSERT_TRUE(WaitUntil([&] { return AppsShown(); }, 10000));
        Application()->SetMainForm(form.get());
        QWidget *window = form->View()->window();
        QPointer<QMessageBox> question;
        QWidget *questionParent = nullptr;
        QWindow *modalWhileUp = nullptr;
        QPoint questionCentre;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible() && !question) {
                    question = box;
                    questionParent = box->parentWidget();
                    modalWhileUp = QGuiApplication::modalWindow();
                    questionCentre = box->geometry().center();
                    if (!beforeTheQuestion)
                        SendWindowSystemClose(window); // its ✕
                }
        });
        poll.start();
        QTimer::singleShot(0, [&] {
            ProjectRunner().OpenProject(
                "F1", "P1", "Demo", 1,
                [&](const QString &t) {
                    log << t;
                    if (beforeTheQuestion && t.contains("looping")) // the loop starts next
                        SendWindowSystemClose(window);
                },
                nullptr, [this](const QString &t) { errors << t; }, nullptr);
        });
        QTimer::singleShot(20000, [] {
            TdiRunWatch::Stop(); // a lost close: the loop ends, and so does the test
            TAppDialogs::Get().EndStopQuestion();
            QCoreApplication::exit(7);
        });
        EXPECT_EQ(QCoreApplication::exec(), 0) << "the program's loop did not end: " << log.join('\n').toStdString();
        poll.stop();
        EXPECT_TRUE(questionParent || beforeTheQuestion) << "the question never came";
        if (questionParent) {
            EXPECT_EQ(questionParent, window) << "the question does not stand on the program's window";
            EXPECT_EQ(modalWhileUp, nullptr) << "the question blocks the program's window";
            EXPECT_TRUE(form->View()->window()->geometry().contains(questionCentre));
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_FALSE(form->GetVisible());
        EXPECT_FALSE(ProjectRunner().IsRunning());
        EXPECT_FALSE(ProjectRunner().IsScriptBusy());
        EXPECT_FALSE(TdiRunWatch::Stopping());
        for (QWidget *w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<QMessageBox *>(w) && w->isVisible()) << "a question is left up";
        Application()->SetMainForm(nullptr);
        form.reset();
        QCoreApplication::processEvents();
    }
    ProjectRunner().UnresponsiveMs = 5000;
}

namespace {

// A server that takes connections and never says a word: a listening socket whose connections
// are accepted (so the request is on the wire) and held open.
class SilentServer {
public:
    SilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(m_fd, 16) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            ADD_FAILURE() << "no listening socket";
        m_port = ntohs(a.sin_port);
    }
    ~SilentServer()
    {
        for (int c : m_taken)
            ::close(c);
        ::close(m_fd);
    }
    int Port() const { return m_port; }
    // Takes the connections waiting now; true when there was one.
    bool Take()
    {
        pollfd p{m_fd, POLLIN, 0};
        bool any = false;
        while (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                break;
            m_taken << c;
            any = true;
        }
        return any;
    }

private:
    int m_fd = -1;
    int m_port = 0;
    QList<int> m_taken;
};

// The processor time of the whole process so far, in milliseconds.
qint64 ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

class PaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        Paints += e->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

} // namespace

// A project's REST request waits on a server that takes the connection and never answers: the
// window keeps repainting while the script waits, and the project's close (back at the list)
// or the program's close (the program ends) gives the wait up at once. A form freed meanwhile
// (the client's owner) goes only once the request has returned.
TEST_F(ProgramQuitTest, AScriptsRequestToASilentServerHoldsNeitherTheWindowNorAClose)
{
    SilentServer silent;
    const char design[] = "object MainForm: TMainForm\n  Caption = 'Rest'\n  ClientWidth = 200\n  ClientHeight = 120\nend";
    AddUnit("PROJECT.SCRIPT", "MAIN", "",
            QStringLiteral("uses MainForm;\nvar f, R;\nbegin\n  f := TMainForm.Create(Application);\n  f.Visible := True;\n"
                           "  R := f.NewRest('Api');\n  R.BaseURL := 'http://127.0.0.1:%1';\n  R.Resource := 'sessiz';\n"
                           "  R.Execute;\n  VandrelLog('after the request');\nend.")
                .arg(silent.Port()));
    AddUnit("PROJECT.SCRIPT.UNIT", "g1_MainForm.dfm", "MRFormDesign", design);
    AddUnit("PROJECT.SCRIPT.UNIT", "g2_MainForm", "MRFormCode", "//{$FORM TMainForm, MainForm}\nbegin\nend.");
    enum class TWay { ProjectForm, ProgramWindow, FormFreedFirst };
    for (const TWay way : {TWay::ProjectForm, TWay::ProgramWindow, TWay::FormFreedFirst}) {
        const bool closeTheProgram = way != TWay::ProjectForm;
        SCOPED_TRACE(way == TWay::ProjectForm      ? "the project's form closed"
                     : way == TWay::ProgramWindow ? "the program's window closed"
                                                  : "the form freed, then the program's window closed");
        errors.clear();
        Start();
        ASSERT_TRUE(WaitUntil([&] { return AppsShown(); }, 10000));
        ASSERT_EQ(form->Apps()->Entries().size(), 1u);
        Application()->SetMainForm(form.get());
        QWidget *window = form->View()->window();
        PaintCounter paints;
        form->View()->viewport()->installEventFilter(&paints);
        QElapsedTimer clock;
        qint64 askedAt = -1, closedAt = -1, backAt = -1;
        int paintsWhileWaiting = 0;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (askedAt < 0 && silent.Take())
                askedAt = clock.elapsed();
            if (askedAt < 0)
                return;
            if (closedAt < 0 && clock.elapsed() - askedAt < 400) { // the script waits: the window paints
                form->View()->viewport()->update();
                return;
            }
            if (closedAt < 0) {
                paintsWhileWaiting = paints.Paints;
                closedAt = clock.elapsed();
                if (way == TWay::FormFreedFirst) {
                    const QList<TCommonCustomForm *> forms = TVdFormBridge::FormNavHistory();
                    if (!forms.isEmpty())
                        forms.last()->Release(); // the REST client's owner, while its request waits
                    QTimer::singleShot(100, window, [window] { window->close(); });
                } else if (closeTheProgram) {
                    window->close();
                } else {
                    const QList<TCommonCustomForm *> forms = TVdFormBridge::FormNavHistory();
                    if (!forms.isEmpty())
                        forms.last()->Close();
                }
                return;
            }
            if (!closeTheProgram && backAt < 0 && !ProjectRunner().IsRunning() && !ProjectRunner().IsScriptBusy()
                && !form->Overlays()->IsProjectRunning() && AppsShown()) {
                backAt = clock.elapsed();
                QCoreApplication::exit(0);
            }
        });
        clock.start();
        poll.start();
        paints.Paints = 0;
        QTimer::singleShot(0, [&] { form->Session()->Open(form->Apps()->Entries()[0]); });
        QTimer::singleShot(30000, [] {
            TdiRunWatch::Stop();
            QCoreApplication::exit(7);
        });
        EXPECT_EQ(QCoreApplication::exec(), 0);
        const qint64 endedAt = clock.elapsed();
        poll.stop();
        ASSERT_GE(askedAt, 0) << "the request never reached the server";
        EXPECT_GT(paintsWhileWaiting, 0) << "the window did not repaint while the script waited";
        ASSERT_GE(closedAt, 0);
        EXPECT_LT((closeTheProgram ? endedAt : backAt) - closedAt, way == TWay::FormFreedFirst ? 2100 : 2000)
            << "the close waited for the silent server";
        if (closeTheProgram) {
            EXPECT_FALSE(form->GetVisible());
        }
        EXPECT_FALSE(ProjectRunner().IsRunning());
        EXPECT_FALSE(ProjectRunner().IsScriptBusy());
        EXPECT_FALSE(form->Overlays()->ProjectErrorCard()) << "the abandoned request showed an error";
        form->View()->viewport()->removeEventFilter(&paints);
        if (!closeTheProgram) {
            window->close();
            QCoreApplication::processEvents();
        }
        Application()->SetMainForm(nullptr);
        form.reset();
        QCoreApplication::processEvents();
    }
}

namespace {

const char kShownFormThatSleeps[] = "var f;\nbegin\n  f := TForm.Create(nil);\n  f.Caption := 'Proje';\n  f.Show;\n"
                                    "  VandrelLog('looping');\n  while True do\n    VandrelSleep(1);\nend.";

// The window among the root's children that holds `window` (the window itself without a window
// manager, its frame with one) and its place in the stacking order: higher is nearer the top.
int StackPlace(xcb_connection_t *c, xcb_window_t window)
{
    xcb_window_t root = XCB_NONE, top = window;
    for (;;) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
        if (!tree)
            return -1;
        root = tree->root;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_NONE)
            break;
        top = parent;
    }
    int place = -1;
    if (xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            if (children[i] == top)
                place = i;
        std::free(tree);
    }
    return place;
}

// A point of `window` on the screen that none of `above` covers.
QPoint UncoveredPoint(const QWidget *window, const QList<const QWidget *> &above)
{
    const QRect area = window->frameGeometry().adjusted(8, 8, -8, -8);
    for (int y = area.top(); y < area.bottom(); y += 10)
        for (int x = area.left(); x < area.right(); x += 10) {
            const QPoint p(x, y);
            if (std::none_of(above.begin(), above.end(), [&](const QWidget *w) { return w->frameGeometry().contains(p); }))
                return p;
        }
    return {-1, -1};
}

// The member's own input through the X server: a press of the pointer's first button, a key.
bool Press(QPoint at)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                                         QString::number(at.x()), QString::number(at.y()),
                                                         QStringLiteral("click"), QStringLiteral("1")}) == 0;
}
bool PressKey(const char *key)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(key)}) == 0;
}

} // namespace

// While the stop question is up the member presses the program's window and the project's form
// (each activated by the window system, the program's window bringing the project's forms
// forward when no question is up): the question stays above every window of the program and
// keeps the keyboard, and Escape answers it ("Bekle": the script goes on). On a real X server,
// without a window manager and with one (ctest: StopQuestionUnderXvfb, and
// StopQuestionUnderXvfbWithAWindowManager where openbox is installed); the offscreen run skips it.
TEST_F(ProgramQuitTest, TheStopQuestionStaysInFrontWhateverTheMemberPresses)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        GTEST_SKIP() << "needs an X server (StopQuestionUnderXvfb)";
    xcb_connection_t *c = x11->connection();
    const auto roundTrips = [c](int count) {
        for (int i = 0; i < count; ++i) {
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            QCoreApplication::processEvents();
        }
    };
    AddUnit("PROJECT.SCRIPT", "MAIN", "", kShownFormThatSleeps);
    ProjectRunner().UnresponsiveMs = 300;
    Start();
    ASSERT_TRUE(WaitUntil([&] { return AppsShown(); }, 10000));
    ASSERT_EQ(form->Apps()->Entries().size(), 1u);
    Application()->SetMainForm(form.get());
    QWidget *window = form->View()->window();
    QStringList failures; // what the steps inside the question's loop found
    bool answered = false;
    QString answer;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QPointer<QMessageBox> question;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                question = box;
        const QList<TCommonCustomForm *> forms = TVdFormBridge::FormNavHistory();
        if (!question || forms.isEmpty() || !forms.last()->View())
            return;
        poll.stop();
        // From here on inside the question's own loop.
        QWidget *project = forms.last()->View()->window();
        const auto inFront = [&](const char *after) {
            for (int i = 0; i < 200 && question && QGuiApplication::focusWindow() != question->windowHandle(); ++i)
                roundTrips(1);
            roundTrips(30); // whatever the press queued has run
            if (!question) {
                failures << QStringLiteral("%1: the question went").arg(after);
                return;
            }
            const int mine = StackPlace(c, xcb_window_t(question->winId()));
            if (QGuiApplication::focusWindow() != question->windowHandle())
                failures << QStringLiteral("%1: the question lost the keyboard").arg(after);
            if (mine <= StackPlace(c, xcb_window_t(window->winId())) || mine <= StackPlace(c, xcb_window_t(project->winId())))
                failures << QStringLiteral("%1: a window stands above the question").arg(after);
        };
        inFront("shown");
        const QList<std::pair<const char *, QWidget *>> presses = {{"the program's window", window},
                                                                   {"the project's form", project}};
        for (const auto &[name, target] : presses) {
            QList<const QWidget *> above{question};
            if (target == window)
                above << project;
            const QPoint at = UncoveredPoint(target, above);
            if (at.x() < 0 || !Press(at)) {
                failures << QStringLiteral("no press on %1").arg(QLatin1String(name));
                continue;
            }
            inFront(name);
        }
        if (!PressKey("Escape"))
            failures << QStringLiteral("no key");
        for (int i = 0; i < 500 && question && question->isVisible(); ++i)
            roundTrips(1);
        // The question's loop ends once this step returns: the box has answered and gone.
        answered = question && !question->isVisible();
        answer = question && question->clickedButton() ? question->clickedButton()->text() : QString();
        QTimer::singleShot(0, window, [window] { window->close(); });
    });
    poll.start();
    QTimer::singleShot(0, [&] { form->Session()->Open(form->Apps()->Entries()[0]); });
    QTimer::singleShot(30000, [] {
        TdiRunWatch::Stop();
        TAppDialogs::Get().EndStopQuestion();
        QCoreApplication::exit(7);
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    poll.stop();
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_TRUE(answered) << "Escape did not answer the question";
    EXPECT_EQ(answer, QStringLiteral("Bekle"));
    EXPECT_FALSE(ProjectRunner().IsScriptBusy());
    EXPECT_FALSE(TdiRunWatch::Stopping());
    ProjectRunner().UnresponsiveMs = 5000;
    Application()->SetMainForm(nullptr);
    form.reset();
    QCoreApplication::processEvents();
}

// A main block that runs long, opened from the list: the stop question comes over the running
// pill, not over the preparing card, and while the question waits for the member nothing
// animates under it and nothing repaints the program's window. "Durdur" ends the project.
TEST_F(ProgramQuitTest, UnderTheStopQuestionOfALongMainBlockTheWindowIdles)
{
    AddUnit("PROJECT.SCRIPT", "MAIN", "", "var i;\nbegin\n  i := 0;\n  while True do\n    i := i + 1;\nend.");
    ProjectRunner().UnresponsiveMs = 300;
    Start();
    ASSERT_TRUE(WaitUntil([&] { return AppsShown(); }, 10000));
    ASSERT_EQ(form->Apps()->Entries().size(), 1u);
    Application()->SetMainForm(form.get());
    // Animations run as they do for the member (a spinner turns until it goes).
    TAnimation::SetFinishAtOnce(false);
    const auto atOnceAgain = qScopeGuard([] { TAnimation::SetFinishAtOnce(true); });
    PaintCounter paints;
    form->View()->viewport()->installEventFilter(&paints);
    bool asked = false, loadingUnder = true, runningUnder = false;
    int paintsWhileUp = -1;
    qint64 cpuWhileUp = -1;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMessageBox *question = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                question = box;
        if (!question)
            return;
        poll.stop();
        // From here on inside the question's own loop.
        asked = true;
        loadingUnder = form->Overlays()->IsProjectLoading();
        runningUnder = form->Overlays()->IsProjectRunning();
        const auto turn = [](int ms) {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < ms) {
                QCoreApplication::processEvents();
                QThread::msleep(5);
            }
        };
        turn(300); // what the change of overlays asked to paint
        paints.Paints = 0;
        const qint64 cpuBefore = ProcessCpuMs();
        turn(1000);
        cpuWhileUp = ProcessCpuMs() - cpuBefore;
        paintsWhileUp = paints.Paints;
        for (QAbstractButton *button : question->buttons())
            if (button->text() == QStringLiteral("Durdur"))
                button->click();
    });
    poll.start();
    form->Session()->Open(form->Apps()->Entries()[0]);
    EXPECT_TRUE(WaitUntil([&] { return asked; }, 20000)) << "the question never came";
    ASSERT_TRUE(WaitUntil([&] { return !ProjectRunner().IsScriptBusy() && !ProjectRunner().IsRunning(); }, 20000));
    poll.stop();
    EXPECT_FALSE(loadingUnder) << "the preparing card stayed under the question";
    EXPECT_TRUE(runningUnder) << "the running pill did not show";
    EXPECT_EQ(paintsWhileUp, 0) << "the window repainted while the question waited";
    // The program idles: the process's time over that second is the test's own polling (a
    // turn every 5 ms) and the run watch's heartbeat, a few per cent of one core.
    EXPECT_GE(cpuWhileUp, 0);
    EXPECT_LT(cpuWhileUp, kAddressSanitizerBuild ? 400 : 150) << "ms of processor time in one second";
    EXPECT_TRUE(WaitUntil([&] { return !form->Overlays()->IsProjectRunning() && !form->Overlays()->IsProjectLoading(); }));
    EXPECT_EQ(form->AppStatusLabel()->GetText(), QStringLiteral("Projeden çıkıldı."));
    ProjectRunner().UnresponsiveMs = 5000;
}

// The list's search text stays in view under the dim while a project runs (with the field out
// of reach: no focus, so no key), and the field is the member's again once the project closes.
TEST_F(ProgramQuitTest, TheSearchTextStaysInViewWhileAProjectRuns)
{
    AddUnit("PROJECT.SCRIPT", "MAIN", "", "var f;\nbegin\n  f := TForm.Create(nil);\n  f.Show;\nend.");
    Start();
    ASSERT_TRUE(WaitUntil([&] { return AppsShown(); }, 10000));
    ASSERT_EQ(form->Apps()->Entries().size(), 1u);
    TEdit *search = form->Apps()->SearchEdit();
    search->SetText(QStringLiteral("Dem"));
    search->SetFocus(); // the member was typing
    ASSERT_TRUE(search->IsFocused());
    form->Session()->Open(form->Apps()->Entries()[0]);
    ASSERT_TRUE(WaitUntil([&] { return ProjectRunner().IsRunning() && form->Overlays()->IsProjectRunning(); }, 10000));
    EXPECT_TRUE(search->IsVisibleInTree()) << "the search field is hidden under the dim";
    EXPECT_EQ(search->GetText(), QStringLiteral("Dem"));
    EXPECT_FALSE(search->IsFocused());
    search->SetFocus();
    EXPECT_FALSE(search->IsFocused()) << "the covered field took the focus";
    EXPECT_EQ(search->Editor()->focusPolicy(), Qt::NoFocus);

    const QList<TCommonCustomForm *> forms = TVdFormBridge::FormNavHistory();
    ASSERT_FALSE(forms.isEmpty());
    forms.last()->Close(); // the member closes the project's form
    ASSERT_TRUE(WaitUntil([&] { return !ProjectRunner().IsRunning() && !form->Overlays()->IsProjectRunning(); }, 10000));
    EXPECT_TRUE(search->IsVisibleInTree());
    EXPECT_EQ(search->GetText(), QStringLiteral("Dem"));
    search->SetFocus();
    EXPECT_TRUE(search->IsFocused());
    EXPECT_NE(search->Editor()->focusPolicy(), Qt::NoFocus);
}
