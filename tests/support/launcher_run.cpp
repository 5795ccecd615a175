/*
 * Runs the launcher as a child process and plays the user for it. RunLauncher starts it suspended
 * inside a job, with its own environment and error file, then looks for its windows every 50 ms,
 * answers them, and gathers what was seen in a LauncherRun. Problems on the way become non-fatal
 * test failures, and the run is returned with whatever was filled in by then. While the child is
 * being created the variables of the whole test process are changed, so two runs must not start at
 * once in one process.
 */
#include "launcher_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "win32_helpers.h"

namespace fs = std::filesystem;

bool GameStartsPatched() {
  const char* lane = std::getenv("QV4_LANE");
  // An unset variable counts as a lane that can patch; only the exact value "qemu" says no.
  return !lane || std::string(lane) != "qemu";
}

std::wstring FromBuild(const char* unix_path) {
  std::wstring path = L"Z:";
  // "/build/a.exe" becomes "Z:\build\a.exe". Bytes are widened one by one, so the path has to be
  // ASCII.
  for (const char* c = unix_path; *c; ++c) path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
  return path;
}

std::string FileBytes(const fs::path& path) {
  // Binary mode keeps CR LF pairs as they are. A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::wstring FromUtf8(const std::string& text) {
  // The first call only measures, the second converts. With the length passed explicitly no
  // terminating null is counted, and empty text gives n = 0 and an empty result.
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string ToUtf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n,
                      nullptr, nullptr);
  return utf8;
}

std::wstring WindowText(HWND window) {
  wchar_t text[4096] = {};
  // Longer text is cut at 4095 characters; on failure the zeroed buffer gives an empty string.
  GetWindowTextW(window, text, 4096);
  return text;
}

namespace {

// What WindowOf hands to MatchWindow through the LPARAM. It can live on the stack because
// EnumWindows returns only when the enumeration is over.
struct WindowSearch {
  DWORD process;
  const wchar_t* class_name;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM into) {
  auto* s = reinterpret_cast<WindowSearch*>(into);
  DWORD owner = 0;
  wchar_t name[64] = {};
  GetWindowThreadProcessId(window, &owner);
  GetClassNameW(window, name, 64);
  // TRUE goes on to the next window, FALSE ends the search at the first match. A window that
  // exists but is still hidden does not match, so a later look can find it.
  if (owner != s->process || lstrcmpW(name, s->class_name) || !IsWindowVisible(window)) return TRUE;
  s->found = window;
  return FALSE;
}

BOOL CALLBACK AddStaticText(HWND child, LPARAM into) {
  wchar_t name[16] = {};
  GetClassNameW(child, name, 16);
  // A message box keeps its message in a Static child; the texts of several are joined in
  // enumeration order.
  if (!lstrcmpiW(name, L"Static")) *reinterpret_cast<std::wstring*>(into) += WindowText(child);
  return TRUE;
}

}  // namespace

HWND WindowOf(DWORD process, const wchar_t* class_name) {
  WindowSearch search{process, class_name, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

LauncherRun RunLauncher(const LauncherStart& start) {
  LauncherRun run;
  // Without an inheritable handle the launcher could not write to the file.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE error = CreateFileW(start.error_file.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                             &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (error == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "step: make the launcher's standard error file " << start.error_file
                  << ": error " << GetLastError();
    return run;
  }
  // The launcher gets these; this process keeps what it had.
  std::map<std::wstring, std::wstring> before;
  std::vector<std::wstring> unset;
  for (const auto& [name, value] : start.environment) {
    wchar_t old[32768];
    const DWORD n = GetEnvironmentVariableW(name.c_str(), old, 32768);
    // A result of 0 means there is no value to keep, so the variable is removed again afterwards.
    if (n && n < 32768) before[name] = old;
    else unset.push_back(name);
    SetEnvironmentVariableW(name.c_str(), value.c_str());
  }
  // The desktop's own process runs before the launcher, so that the job
  // counts only what the launcher makes.
  GetDesktopWindow();
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // 0 is SW_HIDE, a real choice, which is why -1 stands for none. Windows ignores wShowWindow
  // unless the flag is set.
  if (start.show >= 0) {
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(start.show);
  }
  startup.hStdError = error;
  PROCESS_INFORMATION info = {};
  // Made again when Wine refuses it in passing, as the launcher's own starts are.
  const bool started = win32::StartProcess([&] {
    // CreateProcessW may write into the command line, so each try gets a fresh copy.
    std::wstring line = start.line;
    return CreateProcessW(start.program.empty() ? nullptr : start.program.c_str(), line.data(),
                          nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                          start.folder.wstring().c_str(), &startup, &info);
  });
  // Read before the clean-up below, whose calls can overwrite the last error.
  const DWORD start_error = started ? 0 : GetLastError();
  CloseHandle(error);
  // The child got its copy of the environment when it was created, so the variables can be put
  // back before it runs.
  for (const auto& [name, value] : before) SetEnvironmentVariableW(name.c_str(), value.c_str());
  for (const std::wstring& name : unset) SetEnvironmentVariableW(name.c_str(), nullptr);
  EXPECT_TRUE(started) << "step: start the launcher: error " << start_error;
  if (!started) {
    CloseHandle(job);
    return run;
  }
  // In the job before it runs: every process it makes is counted.
  EXPECT_TRUE(job && AssignProcessToJobObject(job, info.hProcess))
      << "step: put the launcher into a job: error " << GetLastError();
  ResumeThread(info.hThread);

  // Each step of the run, for the report of one that does not end.
  const auto began = std::chrono::steady_clock::now();
  std::string steps = "started";
  // Seconds cut to five characters: 1234 ms gives "1.234", 12345 ms gives "12.34".
  auto seconds = [&] {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - began)
                              .count() /
                          1000.0)
        .substr(0, 5);
  };
  // The wait is also the pause between looks, and it ends at once when the launcher exits.
  while (WaitForSingleObject(info.hProcess, 50) == WAIT_TIMEOUT) {
    // The window may stay up for several rounds; the flag makes sure it is answered once.
    if (HWND size = WindowOf(info.dwProcessId, L"QV4 Launcher Size Form");
        size && !run.size_window_shown) {
      run.size_window_shown = true;
      steps += ", size window shown at " + seconds() + " s";
      Sleep(300);  // until it serves its events
      if (start.on_size_window) start.on_size_window(size);
      else PostMessageW(size, WM_CLOSE, 0, 0);
      steps += " and answered";
    }
    // "#32770" is the system's dialog class, which message boxes use.
    if (HWND box = WindowOf(info.dwProcessId, L"#32770"); box && !run.box_shown) {
      std::wstring text;
      EnumChildWindows(box, AddStaticText, reinterpret_cast<LPARAM>(&text));
      if (!text.empty()) {  // not before the box has its text
        run.box_shown = true;
        run.box_title = WindowText(box);
        run.box_text = text;
        if (start.at_box) start.at_box();
        // Posted, not sent, so a busy launcher cannot block this loop. Title and text are read
        // before this, since the box closes on it.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        steps += ", box shown at " + seconds() + " s and answered";
      }
    }
    if (std::chrono::steady_clock::now() > start.deadline) {
      // The furthest step comes first: a box seen after the size window names the box.
      const char* step = run.box_shown           ? "end after its box was answered"
                         : run.size_window_shown ? "start the game or end after the size window"
                                                 : "show its size window or box, or end";
      ADD_FAILURE() << "step: the launcher did not " << step << " in " << seconds() << " s ("
                    << steps << "); its command line: " << ToUtf8(start.line);
      TerminateProcess(info.hProcess, 1);
      // Termination completes asynchronously; without the wait the exit code below could still
      // read STILL_ACTIVE.
      WaitForSingleObject(info.hProcess, 10000);
      break;
    }
  }
  GetExitCodeProcess(info.hProcess, &run.exit_code);
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
  // TotalProcesses includes processes that have already ended, and the launcher itself, which is
  // taken off: launcher and game count 2, giving 1.
  if (QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                sizeof accounting, nullptr))
    run.processes_made = accounting.TotalProcesses - 1;
  else ADD_FAILURE() << "step: count the launcher's processes: error " << GetLastError();
  CloseHandle(job);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  run.standard_error = FromUtf8(FileBytes(start.error_file));
  return run;
}
