#pragma once

// The terminal as child programs need it: the console hands it over before a
// child runs and takes it back after.
class ChildTerminal {
 public:
  virtual ~ChildTerminal() = default;
  virtual void BeforeChild() = 0;
  virtual void AfterChild() = 0;
  // Before an operation that may block for a while (a device write that
  // waits on flow control): what the program wrote is shown meanwhile.
  virtual void BringUpToDate() {}
};
