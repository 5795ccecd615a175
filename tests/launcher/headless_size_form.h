// The size window made and shown on the in-memory backend, with what
// SizeSetup holds.
#pragma once

#include "headless/headless.h"
#include "size_form.h"

struct HeadlessSizeForm {
  HeadlessSizeForm() {
    app.Initialize();
    app.CreateForm(form);
    app.Run();
  }
  HeadlessBackend backend;
  TApplication app;
  TSizeForm* form = nullptr;
};
