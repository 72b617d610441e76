// The routes of the acts that change or end the device, and the idle turn
// that takes the held ones; the table itself is in DeviceState.h.
#include "shell/DeviceState.h"

#include "shell/GraphicsApp.h"

void CGraphicsApp::CStateScope::Leave()
{
    if (left)
        return;
    left = true;
    // A rebuild that waits for its device, and a program that closed during
    // the operation (a fatal message), keep the state they reached.
    const DeviceState now = app.deviceState;
    if (now == DeviceState::AwaitingDevice || now == DeviceState::Closing ||
        now == DeviceState::Closed)
        return;
    app.deviceState = previous;
}

ActRoute CGraphicsApp::RouteFor(DeviceAct act) const
{
    ActRoute route = RouteOf(deviceState, act);
    // A switch needs a device it can reset, in a window that stands still.
    if (route == ActRoute::TakeNow && act == DeviceAct::ToggleFullscreen &&
        (!renderDevice || !resourcesLive || awaitingReset || suppressResize || iconic ||
         inSizeMoveLoop))
        route = ActRoute::Hold;
    return route;
}

void CGraphicsApp::RequestAct(DeviceAct act)
{
    ActRoute route = RouteFor(act);
    // Acts are taken in the order they came: one that could run now waits
    // behind those already held. A close does not wait.
    if (route == ActRoute::TakeNow && act != DeviceAct::Close && !heldActs.Empty())
        route = ActRoute::Hold;
    if (route == ActRoute::TakeNow)
        TakeAct(act);
    else if (route == ActRoute::Hold)
        heldActs.Add(act);
}

void CGraphicsApp::TakeAct(DeviceAct act)
{
    switch (act)
    {
    case DeviceAct::Close:
        CloseWindowAndQuit();
        break;
    case DeviceAct::ChangeDevice:
        Pause(true);
        ChangeDeviceFromDialog();
        Pause(false);
        break;
    case DeviceAct::ToggleFullscreen:
        ToggleFullscreen();
        break;
    case DeviceAct::SizeChange:
        ApplyPendingClientSize();
        break;
    }
}

void CGraphicsApp::TakeHeldAct()
{
    while (!heldActs.Empty())
    {
        const DeviceAct act = heldActs.Front();
        const ActRoute route = RouteFor(act);
        if (route == ActRoute::Hold)
            return;
        heldActs.DropFront();
        if (route == ActRoute::TakeNow)
        {
            TakeAct(act);
            return;
        }
    }
}

bool CGraphicsApp::TakeHeldClose()
{
    if (!heldActs.CloseHeld() || RouteFor(DeviceAct::Close) != ActRoute::TakeNow)
        return false;
    CloseWindowAndQuit();
    return true;
}

void CGraphicsApp::CloseAfterFatal()
{
    if (mainWindow && deviceState != DeviceState::Closing && deviceState != DeviceState::Closed)
        CloseWindowAndQuit();
}

void CGraphicsApp::RunIdleDeviceWork()
{
    if (TakeHeldClose())
        return;
    switch (deviceState)
    {
    case DeviceState::AwaitingDevice:
        FinishAwaitedRebuild();
        if (deviceState != DeviceState::Ready)
            return;
        [[fallthrough]];
    case DeviceState::Ready:
        TakeHeldAct();
        if (deviceState == DeviceState::Ready && mainWindow)
            ApplyPendingClientSize();
        return;
    case DeviceState::NoDevice:
    case DeviceState::Creating:
    case DeviceState::Resetting:
    case DeviceState::Rebuilding:
    case DeviceState::Choosing:
        // An idle turn inside an operation (a nested loop): the operation
        // finishes first.
        return;
    case DeviceState::Closing:
    case DeviceState::Closed:
        return;
    }
}
