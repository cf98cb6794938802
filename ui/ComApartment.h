// COM, apartment-threaded, for the lifetime of a scope: the shell's folder dialog and its
// link object need it, on whichever thread uses them (the UI thread, or the worker in the
// silent window). A thread already in another apartment keeps it; both objects work there.
#pragma once

#include <windows.h>

class ComApartment {
 public:
  ComApartment();  // logs a failure other than "already in another apartment"
  ~ComApartment();  // uninitialises only when this scope's call succeeded (S_FALSE too)
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT hr_;
};
