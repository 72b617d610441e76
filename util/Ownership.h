// The release-and-null idioms: give up what a pointer owns and leave it null,
// so that every teardown step is safe to run twice.
#pragma once

// COM objects: Release if present.
template <typename T> void ReleaseAndNull(T*& object)
{
    if (object)
    {
        object->Release();
        object = nullptr;
    }
}

// Objects from new.
template <typename T> void DeleteAndNull(T*& object)
{
    delete object;
    object = nullptr;
}
