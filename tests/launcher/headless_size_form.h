// The size window made with `inputs` and shown on the in-memory backend.
#pragma once

#include "headless/headless.h"
#include "size_form.h"

struct HeadlessSizeForm {
  explicit HeadlessSizeForm(const SizeFormInputs& inputs) {
    app.Initialize();
    app.CreateForm(form, inputs);
    app.Run();
  }
  HeadlessBackend backend;
  TApplication app;
  TSizeForm* form = nullptr;
};
