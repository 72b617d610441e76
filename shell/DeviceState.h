// The shell's device state and the table of what each act does in each state.
//
// Every act that changes or ends the device (a close, the settings dialog,
// Alt+Enter, a size change) goes through RouteOf: it is taken at once, held
// for the loop's next idle turn, or ignored. An act that arrives while a
// device operation runs (the first device being made, a reset, a rebuild,
// the settings dialog, a message box shown from any of them) is held, since
// the operation has not returned and still holds the device it works on.
// Held acts are taken once each, in the order they came.
#pragma once

enum class DeviceState
{
    NoDevice,       // before Create opens the first device
    Creating,       // Create opens the first device: the scene's hooks and their boxes
    Ready,          // a device with live resources (awaitingReset: lost, tested each turn)
    Resetting,      // a reset: size change, Alt+Enter on the same device, recovery
    Rebuilding,     // the device closed and opened again: Alt+Enter to another, dialog OK
    AwaitingDevice, // a rebuild found the device lost; idle turns create it again
    Choosing,       // the settings dialog, and the switch to a window before it
    Closing,        // the close sequence runs
    Closed,         // the window is gone; the loop is ending
};

enum class DeviceAct
{
    Close,            // WM_CLOSE: title bar, Alt+F4, Exit, Esc, Alt+X
    ChangeDevice,     // F2 and the menu's "Config display"
    ToggleFullscreen, // Alt+Enter
    SizeChange,       // a new client size from WM_SIZE or WM_EXITSIZEMOVE
};

enum class ActRoute
{
    TakeNow,
    Hold,
    Ignore,
};

constexpr int kDeviceStateCount = static_cast<int>(DeviceState::Closed) + 1;
constexpr int kDeviceActCount = static_cast<int>(DeviceAct::SizeChange) + 1;

// The table, one row a state. A size change is always recorded and applied on
// an idle turn, so that many in a row cost one reset. Ready's Alt+Enter waits
// while the window cannot take a switch (the device lost, the window
// minimised or being sized); CGraphicsApp::RouteFor adds those conditions.
// Minimising and restoring only pause and resume the loop and are taken in
// every state; the restore's new size is a size change.
namespace act_routes
{
constexpr ActRoute Now = ActRoute::TakeNow;
constexpr ActRoute Hold = ActRoute::Hold;
constexpr ActRoute Drop = ActRoute::Ignore;

// clang-format off
constexpr ActRoute kTable[kDeviceStateCount][kDeviceActCount] = {
    //                      Close  ChangeDevice  ToggleFullscreen  SizeChange
    /* NoDevice */        { Now,   Drop,         Drop,             Hold },
    /* Creating */        { Hold,  Hold,         Hold,             Hold },
    /* Ready */           { Now,   Now,          Now,              Hold },
    /* Resetting */       { Hold,  Hold,         Hold,             Hold },
    /* Rebuilding */      { Hold,  Hold,         Hold,             Hold },
    /* AwaitingDevice */  { Now,   Drop,         Hold,             Hold },
    /* Choosing */        { Hold,  Drop,         Hold,             Hold },
    /* Closing */         { Drop,  Drop,         Drop,             Drop },
    /* Closed */          { Drop,  Drop,         Drop,             Drop },
};
// clang-format on
} // namespace act_routes

constexpr ActRoute RouteOf(DeviceState state, DeviceAct act)
{
    return act_routes::kTable[static_cast<int>(state)][static_cast<int>(act)];
}

// The acts held for the idle turn, oldest first. A size change is not queued
// (the window's latest size is the one that counts); a held close is kept
// apart, since it ends the program whatever was held before it.
class CHeldActs
{
public:
    // Room for every press of a burst; one beyond it is dropped.
    static constexpr int kCapacity = 64;

    bool Add(DeviceAct act)
    {
        if (act == DeviceAct::Close)
        {
            closeHeld = true;
            return true;
        }
        if (count == kCapacity)
            return false;
        acts[(first + count) % kCapacity] = act;
        ++count;
        return true;
    }
    bool CloseHeld() const { return closeHeld; }
    bool Empty() const { return count == 0; }
    DeviceAct Front() const { return acts[first]; }
    void DropFront()
    {
        first = (first + 1) % kCapacity;
        --count;
    }
    int Count() const { return count; }
    void Clear()
    {
        closeHeld = false;
        first = 0;
        count = 0;
    }

private:
    DeviceAct acts[kCapacity] = {};
    int first = 0;
    int count = 0;
    bool closeHeld = false;
};
