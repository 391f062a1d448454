// The desktop client's entry: no arguments, no options. See uProgram.h for the order of
// start-up.

#include "uGlobalExceptionHandler.h"
#include "uMainForm.h"
#include "uProgram.h"

#include <memory>

int main(int argc, char **argv)
{
    StoreAppVersion();
    TVdApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Vandrel"));
    std::unique_ptr<TFrmMain> form(CreateMainWindow());
    return app.exec();
}
