// The release-and-null idiom for the COM objects the test helpers hold:
// releases the object if there is one and leaves the pointer null, so that
// a second call does nothing.
#pragma once

template <typename T> void ReleaseAndNull(T*& object)
{
    if (object)
    {
        object->Release();
        object = nullptr;
    }
}
