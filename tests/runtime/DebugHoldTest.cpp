// A script error while debugging holds the run for the debugger, but never keeps the project
// from closing: the hold is a recorded state, not a loop on the script's stack, so nothing is
// left running and stopping (or freeing) the runtime ends it at once.

#include "EngineTexts.h"
#include "UiLanguage.h"
#include "Vd.EngineScriptRuntime.h"
#include "Vd.VandrelRttiBridge.h"

#include <gtest/gtest.h>

TEST(DebugHold, AHeldScriptErrorNeverKeepsTheProjectFromClosing)
{
    TPinnedUiLanguage english{English()};
    TAnsweringDialogs dialogs;
    auto runtime = TVdEngineScriptRuntime::Create();
    runtime->Prepare();
    runtime->AddUnit(QStringLiteral("Main"),
                     QStringLiteral("procedure Fails;\nbegin\n  Raise('boom');\nend;\nbegin\n  Fails;\nend."), QString());
    runtime->Compile();
    runtime->SetDebugEnabled(true);
    int paused = 0;
    runtime->SetOnDebugPaused([&](const TVdDebugState &) { ++paused; });

    runtime->RunUnit(QStringLiteral("Main")); // held, not raised
    runtime->RunProc(QStringLiteral("Main.Fails"));
    EXPECT_EQ(paused, 2);
    TVdDebugState state = runtime->GetDebugState();
    EXPECT_TRUE(state.Paused);
    EXPECT_TRUE(state.ExceptionText.contains(QStringLiteral("boom")));
    EXPECT_FALSE(runtime->IsRunning()); // a close is not deferred behind the hold

    runtime->Stop();
    EXPECT_FALSE(runtime->GetDebugState().Paused);
    const std::weak_ptr<TVdEngineScriptRuntime> weak = runtime;
    runtime.reset();
    EXPECT_TRUE(weak.expired()); // freed at once, not on a later turn
    TVandrelRttiBridge::ReleaseAll();
}
