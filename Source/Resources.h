#pragma once

// The program's embedded data files, reachable by name at run time.
namespace mirel
{
// Bytes of the resource with that name ("vi_txt") and its size; null and 0 for an unknown, empty or null name.
const char* getNamedResource (const char* name, int& size);

// File name of the resource with that name ("vo-tay.ogg" for "votay_ogg"); null when there is none.
const char* resourceFileName (const char* name);

// Number of embedded resources and the name at an index, in table order.
int resourceCount();
const char* resourceName (int index);
} // namespace mirel
