// The engine's only view of the operating system.
//
// Everything non-portable (window, events, GL binding, display modes, gamma, message boxes,
// the performance counter, paths, the single-instance socket) sits behind this header, in the
// terms the engine was designed with: a window whose procedure receives window messages with
// their usual numbers and wParam/lParam packing, virtual-key codes, DirectInput-style scan codes.
// No other folder includes SDL, socket or other system headers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Handles and message types

struct SysWindow;     // one top-level window
struct SysGLContext;  // one OpenGL rendering context

typedef SysWindow* HWND;
typedef SysWindow* HDC;  // a window's device context is the window itself here
typedef SysGLContext* HGLRC;
typedef void* HINSTANCE;
typedef uint32_t UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct RECT {
  int32_t left, top, right, bottom;
};

// Window messages (the usual numbers).
enum : UINT {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_ERASEBKGND = 0x0014,
  WM_ACTIVATEAPP = 0x001C,
  WM_SETCURSOR = 0x0020,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105,
  WM_SYSCOMMAND = 0x0112,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_RBUTTONDBLCLK = 0x0206,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_MBUTTONDBLCLK = 0x0209,
  WM_MOUSEWHEEL = 0x020A,
  WM_USER = 0x0400,
};

// WM_SYSCOMMAND codes (compare with wParam & 0xFFF0).
enum : UINT {
  SC_SIZE = 0xF000,
  SC_MOVE = 0xF010,
  SC_MINIMIZE = 0xF020,
  SC_MAXIMIZE = 0xF030,
  SC_CLOSE = 0xF060,
  SC_KEYMENU = 0xF100,
  SC_RESTORE = 0xF120,
  SC_SCREENSAVE = 0xF140,
  SC_MONITORPOWER = 0xF170,
};

// Mouse message key flags (wParam of mouse messages).
enum : UINT {
  MK_LBUTTON = 0x0001,
  MK_RBUTTON = 0x0002,
  MK_SHIFT = 0x0004,
  MK_CONTROL = 0x0008,
  MK_MBUTTON = 0x0010,
};

// Window styles.
enum : uint32_t {
  WS_POPUP = 0x80000000u,
  WS_CHILD = 0x40000000u,
  WS_MAXIMIZE = 0x01000000u,
  WS_VISIBLE = 0x10000000u,
  WS_CLIPSIBLINGS = 0x04000000u,
  WS_CLIPCHILDREN = 0x02000000u,
  WS_CAPTION = 0x00C00000u,
  WS_SYSMENU = 0x00080000u,
};

// Window class styles (kept as data: SDL windows are always double-click aware).
enum : uint32_t {
  CS_VREDRAW = 0x0001,
  CS_HREDRAW = 0x0002,
  CS_DBLCLKS = 0x0008,
  CS_OWNDC = 0x0020,
};

// Show commands.
enum : int {
  SW_HIDE = 0,
  SW_SHOWNORMAL = 1,
  SW_SHOWMINIMIZED = 2,
  SW_SHOW = 5,
  SW_MINIMIZE = 6,
  SW_RESTORE = 9,
};

// SetWindowPos flags.
enum : UINT {
  SWP_NOSIZE = 0x0001,
  SWP_NOMOVE = 0x0002,
  SWP_NOZORDER = 0x0004,
};

// Message box flags and answers.
enum : UINT {
  MB_OK = 0x0000,
  MB_OKCANCEL = 0x0001,
  MB_YESNO = 0x0004,
  MB_ICONERROR = 0x0010,
  MB_ICONQUESTION = 0x0020,
  MB_ICONWARNING = 0x0030,
  MB_ICONINFORMATION = 0x0040,
  MB_SYSTEMMODAL = 0x1000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Windows virtual-key codes (wParam of WM_KEYDOWN / WM_KEYUP); letters and digits are their
// upper-case ASCII codes.
enum : int {
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
  VK_MBUTTON = 0x04,
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_PAUSE = 0x13,
  VK_CAPITAL = 0x14,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_SNAPSHOT = 0x2C,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_LWIN = 0x5B,
  VK_RWIN = 0x5C,
  VK_APPS = 0x5D,
  VK_NUMPAD0 = 0x60,
  VK_MULTIPLY = 0x6A,
  VK_ADD = 0x6B,
  VK_SUBTRACT = 0x6D,
  VK_DECIMAL = 0x6E,
  VK_DIVIDE = 0x6F,
  VK_F1 = 0x70,
  VK_F12 = 0x7B,
  VK_NUMLOCK = 0x90,
  VK_SCROLL = 0x91,
  VK_LSHIFT = 0xA0,
  VK_RSHIFT = 0xA1,
  VK_LCONTROL = 0xA2,
  VK_RCONTROL = 0xA3,
  VK_LMENU = 0xA4,
  VK_RMENU = 0xA5,
  VK_OEM_1 = 0xBA,       // ;:
  VK_OEM_PLUS = 0xBB,    // =+
  VK_OEM_COMMA = 0xBC,   // ,<
  VK_OEM_MINUS = 0xBD,   // -_
  VK_OEM_PERIOD = 0xBE,  // .>
  VK_OEM_2 = 0xBF,       // /?
  VK_OEM_3 = 0xC0,       // `~
  VK_OEM_4 = 0xDB,       // [{
  VK_OEM_5 = 0xDC,       // \|
  VK_OEM_6 = 0xDD,       // ]}
  VK_OEM_7 = 0xDE,       // '"
  VK_OEM_102 = 0xE2,     // the extra key of 102-key layouts
};

// Display settings (DEVMODE subset) and their flags.
enum : uint32_t {
  DM_BITSPERPEL = 0x00040000u,
  DM_PELSWIDTH = 0x00080000u,
  DM_PELSHEIGHT = 0x00100000u,
  DM_DISPLAYFREQUENCY = 0x00400000u,
};
enum : int { ENUM_CURRENT_SETTINGS = -1 };
enum : int { DISP_CHANGE_SUCCESSFUL = 0, DISP_CHANGE_FAILED = -1 };

struct DEVMODE {
  uint16_t dmSize;  // 148 in the original layout; kept as data
  uint32_t dmFields;
  uint32_t dmBitsPerPel;
  uint32_t dmPelsWidth;
  uint32_t dmPelsHeight;
  uint32_t dmDisplayFrequency;
};

// Window class, as registered by the program.
struct WNDCLASSEX {
  uint32_t cbSize;
  uint32_t style;
  WNDPROC lpfnWndProc;
  HINSTANCE hInstance;
  int hIcon;    // resource number, kept as data
  int hCursor;  // 0 none, 1 the system arrow
  int hbrBackground;
  const char* lpszClassName;
};

// Packing helpers, as the window messages use them.
inline uint16_t LOWORD(uintptr_t v) { return uint16_t(v & 0xFFFF); }
inline uint16_t HIWORD(uintptr_t v) { return uint16_t((v >> 16) & 0xFFFF); }
inline int16_t GET_WHEEL_DELTA_WPARAM(WPARAM w) { return int16_t(HIWORD(w)); }
inline LPARAM MAKELPARAM(uint16_t low, uint16_t high) {
  return LPARAM(uint32_t(low) | (uint32_t(high) << 16));
}
inline WPARAM MAKEWPARAM(uint16_t low, uint16_t high) {
  return WPARAM(uint32_t(low) | (uint32_t(high) << 16));
}
enum : int { WHEEL_DELTA = 120 };

// ---------------------------------------------------------------------------------------------
// Log sink. The platform reports through it (message boxes, unsupported display features);
// the console installs itself at start-up. Kinds are the console's: 0 plain, 1 error, 2 warning.

typedef void (*SysLogHandler)(int kind, const char* text);
void Sys_SetLogHandler(SysLogHandler handler);  // null restores the stderr default
void Sys_Log(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---------------------------------------------------------------------------------------------
// Process

// Installs the SIGINT / SIGTERM handlers: either signal arrives as WM_CLOSE to the main window
// (or WM_QUIT when there is no window). Safe to call more than once.
void Sys_InstallSignalHandlers();

// The folder of the running executable, with a trailing '/'.
std::string Sys_GetProgramFolder();

// Where everything the program writes goes: $DUNVARROW_HOME, else $XDG_DATA_HOME/dunvarrow,
// else ~/.local/share/dunvarrow; created when missing. With a trailing '/'.
std::string Sys_GetUserFolder();

// The user's home folder as given: $HOME, else the account's, else "/tmp".
std::string Sys_GetHomeFolder();

// The login name of the user running the program (the password database's entry for the real
// user id); empty when the system knows none.
std::string Sys_GetLoginName();

bool Sys_SetCurrentDirectory(const char* folder);

// Takes an exclusive lock on the user folder (a lock on its file ".lock") for the rest of the
// process's life: two games writing one user folder would empty each other's current save and
// truncate each other's logs. True when this process holds the lock (asking again is answered
// at once; asking for another user folder gives up the earlier one); false when another process
// holds it. Where no lock can be taken at all (no write access, a file system without locks) a
// warning is logged and the answer is true: nothing then tells whether another game runs.
bool Sys_LockUserFolder();

// True when standard error is a terminal (log lines may then carry colours).
bool Sys_StderrIsTerminal();

// True when a real display can show dialogs (not the offscreen or dummy driver, and
// DUNVARROW_NO_DIALOGS unset).
bool Sys_CanShowDialogs();

// ---------------------------------------------------------------------------------------------
// Time

// CLOCK_MONOTONIC in nanoseconds; the frequency is always 1,000,000,000.
int64_t Sys_QueryPerformanceCounter();
int64_t Sys_QueryPerformanceFrequency();
// A cheaper counter for timing many short intervals (a query of a few tens of nanoseconds): the
// processor's time-stamp counter scaled to nanoseconds, where the processor keeps it invariant;
// the performance counter elsewhere. Its readings start near the performance counter's and never
// go back, but may drift from it by parts per million: subtract one of its readings only from
// another of its own. The first call calibrates it against the performance counter (a few ms).
int64_t Sys_QueryIntervalCounter();
// Whether the interval counter reads the time-stamp counter (false: the performance counter).
bool Sys_IntervalCounterIsTimeStamp();
void Sys_Sleep(uint32_t milliseconds);
// The calling thread's name as debuggers and the system's tools show it (at most 15 characters
// are kept); empty when it has none.
void Sys_SetCurrentThreadName(const char* name);
std::string Sys_GetCurrentThreadName();

// ---------------------------------------------------------------------------------------------
// Paths

// Turns a data path of the original form ("Globals\Material.set", "c:\temp\x") into a real path:
// backslashes become '/', every existing component is found without regard to case
// (deterministically; two names differing only in case give a warning and the first in byte
// order), a drive path maps to "<user folder>/drive_<letter>/...". Components that do not exist
// are kept as written, so a path for a new file resolves too. A UNC path ("\\srv\...") or an
// empty path is refused: the result is empty and an error is logged.
std::string Sys_ResolvePath(const std::string& dataPath);

// True for a name that may stand where a single plain name is meant: not empty, not "." or
// "..", no '/' or '\', no drive prefix ("c:"). Names from data, saves and scripts pass this
// before they are joined to a folder.
bool Sys_IsPlainName(const std::string& name);

// Joins a plain name to a folder; empty (and an error logged) when the name is not plain.
std::string Sys_JoinPlainName(const std::string& folder, const std::string& name);

// Splits a data path into its drive ("c:" or empty), its folder (up to and including the last
// separator of either kind), its base name and its extension (from the name's last '.' on,
// empty when the name has none). The four parts joined give the path back.
void Sys_SplitPath(const std::string& path, std::string* drive, std::string* folder,
                   std::string* baseName, std::string* extension);

// Writes a whole file (a real path) so that it is never seen half written: the data goes to a
// unique temporary name in the same folder, which is then renamed over the target. Missing
// folders are created. False, with an error logged, on any failure; the old file is untouched
// unless only the last step, storing the folder's entry, failed. It is the piecewise write below,
// begun and ended at once.
bool Sys_WriteFileAtomically(const std::string& path, const void* data, size_t size);

// The same write for writers that produce a file piece by piece: a stream on a new, uniquely
// named temporary file in the target's folder (a real path; the folder must exist), so the
// final rename never crosses file systems. A rewritten file keeps its permission bits; a new one
// is its owner's alone. Null, with an error logged, when no temporary can be made.
struct SysAtomicFile;
SysAtomicFile* Sys_BeginAtomicWrite(const std::string& path);
std::FILE* Sys_GetAtomicStream(SysAtomicFile* file);
// Ends the write and frees the handle. With keep, the stream is flushed, the file stored on disk
// (fsync), renamed over the target and the folder stored, so after a crash the target is the old
// file or the new one whole; true only when all of that succeeded (a write error the stream met
// earlier fails it too), else an error is logged. Without keep, or when anything before the
// rename fails, the temporary is removed and the target stays as it was.
bool Sys_EndAtomicWrite(SysAtomicFile* file, bool keep);

// ---------------------------------------------------------------------------------------------
// Files and folders. Paths here are real paths (already through Sys_ResolvePath); the engine's
// file code keeps its own logic and asks only these narrow questions of the system.

struct SysFileInfo {
  bool isFolder = false;
  bool isLink = false;  // only ever set by a look that does not follow links
  int64_t size = 0;
  int64_t modifiedNs = 0;  // modification time, nanoseconds since the epoch
};

// stat (followLinks) or lstat. False when the path names nothing.
bool Sys_GetFileInfo(const std::string& path, SysFileInfo* info, bool followLinks);
// The names in a folder, "." and ".." left out, in byte order. False when it cannot be listed.
bool Sys_ListFolder(const std::string& folder, std::vector<std::string>* names);
bool Sys_RemoveFile(const std::string& path);    // unlink (a link itself, never its target)
bool Sys_RemoveFolder(const std::string& path);  // rmdir of an empty folder
// mkdir of the folder and its missing parents; true when it exists as a folder afterwards.
bool Sys_MakeFolders(const std::string& path);
bool Sys_RenameFile(const std::string& from, const std::string& to);
// Flushes the stream and stores the file's bytes on the disk (fsync); false when either fails or
// the stream met a write error before.
bool Sys_SyncStream(std::FILE* file);
// Stores the folder's entries on the disk, so a file created or renamed in it lasts a crash. A
// file system that cannot sync a folder at all counts as done.
bool Sys_SyncFolder(const std::string& folder);
// A new, empty, uniquely named file in the user folder (mkstemp), its name starting with the
// prefix. The full path, or empty (and an error logged) when none could be made.
std::string Sys_MakeTempFile(const char* prefix);
// The path with every link resolved and no "." or ".." left: its existing part through
// realpath; in the part that does not exist yet (where no link can stand before a "..") the
// steps are taken out as text, and what that leads to is resolved again. Empty when not even
// "/" resolves.
std::string Sys_CanonicalPath(const std::string& path);
// Whether a name matches a wildcard pattern ("*", "?"), without regard to case.
bool Sys_NameMatches(const char* pattern, const char* name);
// Descriptor duplication for readers that need a second stream on an open file (sharing its
// position, as a dup does): -1 when it fails. Sys_OpenDescriptor takes the descriptor over (a
// failed open leaves it open: close it with Sys_CloseDescriptor).
int Sys_DuplicateDescriptor(std::FILE* file);
std::FILE* Sys_OpenDescriptor(int descriptor, const char* mode);
void Sys_CloseDescriptor(int descriptor);

// ---------------------------------------------------------------------------------------------
// Windows and messages (main thread only)

bool Sys_RegisterClassEx(const WNDCLASSEX& windowClass);

// Registers a named message and returns its number (0xC000 and up; the same name gives the same
// number). The single-instance name also opens the abstract Unix socket of that name: any
// process that connects gets the 4 bytes (little-endian) the window procedure answers to the
// message, served while messages are being peeked.
UINT Sys_RegisterWindowMessage(const char* name);

// The abstract socket a registered message name listens on: the name itself, or, while the
// environment variable DUNVARROW_INSTANCE_TAG is set, the name, '#' and its value. The variable
// serves nothing else. Tests that start the game give every start a tag of its own, so a game
// under test neither answers nor asks another game running on the machine; the real game runs
// without it.
std::string Sys_MessageSocketName(const std::string& name);

// Creates the window (an OpenGL-capable SDL window; its size is the client size) and sends
// WM_CREATE to the class procedure before returning. With WS_CHILD and a live parent it is a
// child window instead: a record with a procedure that receives the messages sent and posted to
// it, drawn by nothing of its own and destroyed with its parent. Full screen when the style has WS_POPUP and
// no WS_CAPTION. Null on failure (logged).
HWND Sys_CreateWindowEx(uint32_t exStyle, const char* className, const char* caption,
                        uint32_t style, int x, int y, int width, int height, HWND parent,
                        void* menu, HINSTANCE instance);

// Sends WM_DESTROY to the procedure, then destroys the window.
bool Sys_DestroyWindow(HWND window);
bool Sys_IsWindow(HWND window);
bool Sys_ShowWindow(HWND window, int showCommand);
bool Sys_UpdateWindow(HWND window);  // sends WM_PAINT
bool Sys_SetForegroundWindow(HWND window);
bool Sys_BringWindowToTop(HWND window);
bool Sys_SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                      UINT flags);
bool Sys_GetClientRect(HWND window, RECT* rect);
std::string Sys_GetWindowText(HWND window);
bool Sys_SetWindowText(HWND window, const char* caption);

// Enlarges a client rectangle to the window rectangle of a style. Window decorations lie outside
// the client area on Linux, so the rectangle stays as it is.
bool Sys_AdjustWindowRect(RECT* rect, uint32_t style, bool menu);

// The longest side a window may have; SDL refuses to create a larger one.
enum : int { SYS_MAX_WINDOW_SIDE = 16384 };

// The primary screen's size in pixels.
int Sys_GetScreenWidth();
int Sys_GetScreenHeight();

// Message queue. Peek removes the next message: posted messages first, then translated events.
bool Sys_PeekMessage(MSG* message);
bool Sys_TranslateMessage(const MSG* message);  // WM_CHAR comes from text input already
LRESULT Sys_DispatchMessage(const MSG* message);
LRESULT Sys_SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool Sys_PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void Sys_PostQuitMessage(int exitCode);
// Default processing: WM_CLOSE destroys the window, WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE,
// SC_MINIMIZE / SC_RESTORE minimise / restore; everything else answers 0.
LRESULT Sys_DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Device context and painting. A window's device context is the window; painting is GL's.
HDC Sys_GetDC(HWND window);
void Sys_FillRectBlack(HDC dc);  // GDI fill: nothing to do, the GL frame covers the client area
void Sys_BeginPaint(HWND window);
void Sys_EndPaint(HWND window);

// The clipboard's text (UTF-8). Without a display SDL keeps a store of its own in the process.
bool Sys_SetClipboardText(const char* text);
// False, the text emptied, when the clipboard holds no text or cannot be read.
bool Sys_GetClipboardText(std::string* text);

// Cursor and mouse capture. The cursor is the system arrow (1) or none (0).
int Sys_SetCursor(int cursor);  // returns the previous cursor
int Sys_GetCursor();
HWND Sys_SetCapture(HWND window);
bool Sys_ReleaseCapture();
HWND Sys_GetCapture();
bool Sys_SetCursorPos(int x, int y);  // screen coordinates
// The cursor's position in screen coordinates. Where the video driver can neither move nor report
// the cursor (offscreen, dummy) the layer answers the position it last set or saw in a motion.
bool Sys_GetCursorPos(int* x, int* y);
// Moves the cursor to a point of the window's client area; false for a window that is gone.
bool Sys_SetCursorClientPos(HWND window, int x, int y);
// A point of the window's client area in screen coordinates; false for a window that is gone.
bool Sys_ClientToScreen(HWND window, int* x, int* y);
bool Sys_ClipCursor(const RECT* rect);  // null releases the clip

// Key and button state, kept from the events the queue has delivered (so injected events count).
// Virtual key: bit 15 set while down.
int16_t Sys_GetKeyState(int virtualKey);
// 256 bytes by DirectInput scan code, bit 7 set while down. A key pressed since the last call
// reads as down even when it is up again by now, so a press shorter than a frame still counts once.
void Sys_GetKeyboardState(uint8_t keys[256]);
// Sets or clears a key's toggle (bit 0 of Sys_GetKeyState): the lock keys' lights and meaning.
void Sys_SetKeyToggle(int virtualKey, bool on);
// Translation tables, exposed for tests and input code: 0 where there is no counterpart.
int Sys_VirtualKeyFromScancode(int sdlScancode);
int Sys_DirectInputCodeFromScancode(int sdlScancode);

// ---------------------------------------------------------------------------------------------
// Input devices: the keyboard state above, and the first attached game controller, read as the
// joystick state record the game keeps (and records into input recordings).

// A controller's state. Axes run from -10000 to 10000 (X and Y after the dead zone and the
// saturation); a point-of-view value is hundredths of degrees clockwise from up, 0xFFFFFFFF when
// centred; a button byte has bit 7 set while down. The record keeps its full 272 bytes, the rest
// zero, because input recordings store it whole.
struct sControllerState {
  int32_t X, Y, Z, Rx, Ry, Rz;
  int32_t Sliders[2];
  uint32_t POV[4];
  uint8_t Buttons[32];
  uint8_t Reserved[192];
};
static_assert(sizeof(sControllerState) == 272, "the recorded controller record is 272 bytes");

struct SysControllerInfo {
  int buttons;
  int axes;
  int povs;
};

// Starts the input devices' system (the event queue and the game-controller support); false when
// there is no input at all. A missing controller support is only a warning: the keyboard and the
// mouse still work.
bool Sys_StartInput();
void Sys_StopInput();  // closes the controller too
// Opens the first attached game controller; false when there is none.
bool Sys_OpenController(SysControllerInfo* info);
void Sys_CloseController();
// The dead zone and the saturation of the X and Y axes, in ten-thousandths of full deflection
// (each brought into 0..10000). False without an open controller.
bool Sys_SetControllerAxisResponse(int deadZone, int saturation);
// Reads the open controller; false (the record untouched) when none is open or it is gone.
bool Sys_ReadController(sControllerState* state);

// ---------------------------------------------------------------------------------------------
// Display modes and gamma. Where the display cannot do it (offscreen, Xvfb) the call logs and
// reports failure; the caller goes on.

bool Sys_EnumDisplaySettings(int modeNumber, DEVMODE* mode);  // ENUM_CURRENT_SETTINGS or 0..n-1
// Null restores the desktop mode. Applies to the full-screen main window (now, or when it is
// created).
int Sys_ChangeDisplaySettings(const DEVMODE* mode, uint32_t flags);
bool Sys_GetDeviceGammaRamp(HDC dc, uint16_t ramp[3 * 256]);
bool Sys_SetDeviceGammaRamp(HDC dc, const uint16_t ramp[3 * 256]);

// ---------------------------------------------------------------------------------------------
// Message boxes: always a console line (kind 1, or 2 for warning boxes), and a real dialog only
// when Sys_CanShowDialogs(). Without a dialog the answer is IDOK (IDYES for MB_YESNO).

int Sys_MessageBox(HWND owner, const char* text, const char* caption, UINT flags);

// Where Sys_MessageBox sends its dialogs once the line is logged; without a handler (the
// default) every box answers Sys_DefaultDialogAnswer at once. The program installs
// Sys_ShowDialog, which shows SDL's dialog when Sys_CanShowDialogs().
typedef int (*SysDialogHandler)(HWND owner, const char* text, const char* caption, UINT flags);
void Sys_SetDialogHandler(SysDialogHandler handler);
int Sys_ShowDialog(HWND owner, const char* text, const char* caption, UINT flags);
int Sys_DefaultDialogAnswer(UINT flags);  // IDYES for MB_YESNO, else IDOK

// The text of the last system error (errno or SDL's), for reports.
std::string Sys_GetLastErrorText();

// ---------------------------------------------------------------------------------------------
// OpenGL binding (the WGL part). Bits of 0 take the defaults: RGB 8/8/8, depth 24.

// With shareWithCurrent, the new context shares display lists and textures with the context
// current at the call (the GL binding can only join a context to a share group when it is made).
HGLRC Sys_GLCreateContext(HDC dc, int colorBits, int alphaBits, int depthBits, int stencilBits,
                          bool shareWithCurrent = false);
bool Sys_GLMakeCurrent(HDC dc, HGLRC context);  // both null: no context current
bool Sys_GLDeleteContext(HGLRC context);
bool Sys_GLSwapBuffers(HDC dc);
void* Sys_GLGetProcAddress(const char* name);

// ---------------------------------------------------------------------------------------------
// Picture codecs: JPEG decoding and the S3TC block formats.

// Decodes a JPEG file (a real path) into 24-bit R G B rows, top row first; CMYK and YCCK files
// are converted. A side above maxSide is refused before anything is allocated; a file that ends
// before its last rows' data fails too, while one that lacks only its end marker is read with a
// warning. False with an error logged on any failure.
bool Sys_DecodeJpegFile(const std::string& path, int maxSide, int* width, int* height,
                        std::vector<uint8_t>* rgb);

// S3TC block formats: 1 DXT1, 3 DXT3, 5 DXT5.
enum : int { SYS_DXT1 = 1, SYS_DXT3 = 3, SYS_DXT5 = 5 };
// Compresses one picture of width x height R G B A pixels (top row first) into its blocks:
// ((width + 3) / 4) x ((height + 3) / 4) blocks of 8 bytes (DXT1) or 16.
void Sys_CompressDxt(const uint8_t* rgba, int width, int height, int format, uint8_t* blocks);
// Decodes such blocks into width x height R G B A pixels as the S3TC formats define them.
void Sys_DecompressDxt(const uint8_t* blocks, int width, int height, int format, uint8_t* rgba);

// ---------------------------------------------------------------------------------------------
// Raw deflate data (RFC 1951) held whole in memory, decompressed in one piece (libdeflate).

// Decompresses deflate data at the start of `in` into exactly outSize bytes at `out`. True only
// when the data are sound, end within the input and give exactly outSize bytes; then *inUsed is
// the compressed bytes they took (what follows is not theirs) and *crc the CRC-32 of the output.
bool Sys_InflateWhole(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
                      size_t* inUsed, uint32_t* crc);

// ---------------------------------------------------------------------------------------------
// Outline fonts (FreeType): one face of a font file held in memory, rendered at one pixel height.

typedef struct SysFontFace* HFONTFACE;

// One rendered glyph: a bitmap of width x rows coverage bytes (0 to 255, one-bit bitmaps already
// expanded), its left and top bearing in pixels and its horizontal advance in 1/64 pixel. The
// pixels belong to the face and last until its next render.
struct sSysGlyphBitmap {
  int width = 0;
  int rows = 0;
  int left = 0;
  int top = 0;
  long advance = 0;
  const uint8_t* pixels = nullptr;
};

// Opens face 0 of the font bytes (kept by the caller while the face lives) at the pixel height,
// with its Unicode character map, else its Apple Roman one. Null when any step fails.
HFONTFACE Sys_FontOpen(const uint8_t* bytes, size_t size, int pixelHeight);
void Sys_FontClose(HFONTFACE face);
// Walks the character map in code order: the first (or next after *code) character with its
// glyph index. False after the last.
bool Sys_FontFirstChar(HFONTFACE face, unsigned long* code, unsigned* glyphIndex);
bool Sys_FontNextChar(HFONTFACE face, unsigned long* code, unsigned* glyphIndex);
// Loads and renders the glyph. False when it cannot be rendered or has a colour bitmap.
bool Sys_FontRenderGlyph(HFONTFACE face, unsigned glyphIndex, sSysGlyphBitmap* glyph);
bool Sys_FontHasKerning(HFONTFACE face);
// The horizontal kerning of the glyph pair in the default mode (1/64 pixel) in *value; the
// library's error code (0 for none).
int Sys_FontKerning(HFONTFACE face, unsigned left, unsigned right, long* value);
// The pairs the face's kerning table lists (an outline face kerns no other pair), as left and
// right glyph indices in turn. False when the face keeps its kerning in no such table, so that
// any pair may kern.
bool Sys_FontKerningPairs(HFONTFACE face, std::vector<uint32_t>* pairs);

// ---------------------------------------------------------------------------------------------
// Ogg Vorbis decoding (libvorbisfile) of the bytes a source hands out in pieces.

typedef struct SysOggDecoder* HOGGDECODER;

// Where the decoder's bytes come from: a data file or a block of memory, kept by the caller.
class ISysByteSource {
 public:
  // Copies up to size bytes to out: how many, 0 at the end of the data or on an error.
  virtual size_t Read(void* out, size_t size) = 0;
  // Moves to offset from origin (SEEK_SET, SEEK_CUR or SEEK_END) inside the data: false, and
  // nothing moved, when the place lies outside it.
  virtual bool Seek(int64_t offset, int origin) = 0;
  virtual int64_t Tell() const = 0;

 protected:
  ~ISysByteSource() = default;
};

// Why a stream could not be opened.
enum SysOggError : int {
  SYS_OGG_OK = 0,
  SYS_OGG_NO_PAGE,       // the data holds no Ogg page at all
  SYS_OGG_NOT_VORBIS,    // pages, but not of a Vorbis stream
  SYS_OGG_VERSION,       // a Vorbis version this library does not read
  SYS_OGG_BAD_HEADER,    // a header packet that is not a Vorbis header
  SYS_OGG_READ,          // the data was corrupted or missing at some point
  SYS_OGG_SHORT,         // the data ends before all three Vorbis headers
};

// Opens a decoder over the source, positioned at the data's first byte; the source must stay
// until Sys_OggClose. Null (with the reason in *error) when the bytes are no Vorbis stream.
HOGGDECODER Sys_OggOpen(ISysByteSource* source, SysOggError* error);
// The first stream's channels and sample rate.
int Sys_OggChannels(HOGGDECODER decoder);
long Sys_OggRate(HOGGDECODER decoder);
// The first stream's length in frames as far as its pages are whole (-1 when the source cannot
// seek): the granule position of its last whole page. Reads little more than the end of the
// data when the first stream is the only one.
int64_t Sys_OggFrames(HOGGDECODER decoder);
// Decodes up to maxFrames frames of the first stream: *channels points at one float array for
// each of the *channelCount channels, valid until the next call. The frame count; 0 at the end of
// the first stream; SYS_OGG_REST_IGNORED at its end when more data follows it (a chained
// stream's later parts, of their own format, are not decoded); SYS_OGG_HOLE where data is
// missing (decoding may go on); any other negative value for an error that ends the stream.
enum : long { SYS_OGG_HOLE = -3, SYS_OGG_REST_IGNORED = -4 };
long Sys_OggRead(HOGGDECODER decoder, float*** channels, int* channelCount, int maxFrames);
void Sys_OggClose(HOGGDECODER decoder);
// Encodes mono samples (-1 to 1) at the rate as Ogg Vorbis with variable bit rate at the quality
// (-0.1 to 1), the "ENCODER" comment given and the stream's serial number, into *out. False when
// the encoder refuses the rate or quality.
bool Sys_OggEncodeMono(const float* samples, size_t count, long rate, float quality,
                       const char* encoderComment, int serial, std::vector<uint8_t>* out);

// ---------------------------------------------------------------------------------------------
// Sound output: one device of sound buffers, each with a volume in hundredths of a decibel
// (0 full, -10,000 silent) and a pan from -10,000 (left only) to 10,000 (right only). A pan takes
// the far channel |pan| hundredths of a decibel down and leaves the near one as it is. Every call
// but Sys_RenderSound comes from the one thread that opened the device.

typedef struct SysSoundBuffer* HSOUNDBUFFER;

// The steps of opening the device, for the error a failed one reports.
enum eSysSoundStep : int {
  SYS_SOUND_OPEN_DEVICE = 1,
  SYS_SOUND_CREATE_CONTEXT = 2,
  SYS_SOUND_MAKE_CURRENT = 3,
  SYS_SOUND_OUTPUT_FORMAT = 4,
  SYS_SOUND_START_OUTPUT = 5,
};

// Opens the system's default output, or with `loopback` a device that plays only into
// Sys_RenderSound (44,100 Hz, stereo, 16 bits). False with the failed step and the back end's
// error code when it cannot.
bool Sys_OpenSound(bool loopback, int* failedStep, uint32_t* error);
// Releases every buffer left and the device.
void Sys_CloseSound();
bool Sys_IsSoundOpen();
// A buffer of 16-bit PCM (1 or 2 channels) that plays from its start; null when the device is
// not open or refuses the data.
HSOUNDBUFFER Sys_CreateSoundBuffer(const void* samples, uint32_t bytes, int channels, int rate);
// Another buffer on the same samples, stopped, at full volume and centred.
HSOUNDBUFFER Sys_DuplicateSoundBuffer(HSOUNDBUFFER buffer);
void Sys_ReleaseSoundBuffer(HSOUNDBUFFER buffer);
void Sys_PlaySoundBuffer(HSOUNDBUFFER buffer, bool loop);
void Sys_StopSoundBuffer(HSOUNDBUFFER buffer);
bool Sys_IsSoundBufferPlaying(HSOUNDBUFFER buffer);
void Sys_SetSoundBufferVolume(HSOUNDBUFFER buffer, int volume);
void Sys_SetSoundBufferPan(HSOUNDBUFFER buffer, int pan);
// A loopback device's next frames, interleaved left and right; false for any other device.
bool Sys_RenderSound(int16_t* frames, int count);

// A streaming buffer: a queue of `parts` pieces of `partBytes` bytes each that the caller fills
// while it plays. A piece that has been played is free again; the pieces played since the last
// fill stand for the play cursor. Stopping keeps the queued pieces and the place in them (play
// goes on from there); rewinding drops them all. It never loops by itself: a queue that runs dry
// stops, and the next Sys_QueueSoundStream after a play starts it again.
HSOUNDBUFFER Sys_CreateSoundStream(int channels, int rate, int parts, uint32_t partBytes);
// The pieces that can be filled now.
int Sys_FreeSoundStreamParts(HSOUNDBUFFER stream);
// Queues one piece of bytes (at most partBytes); false when no piece is free.
bool Sys_QueueSoundStream(HSOUNDBUFFER stream, const void* samples, uint32_t bytes);
// Stops the stream and drops every queued piece.
void Sys_RewindSoundStream(HSOUNDBUFFER stream);

// ---------------------------------------------------------------------------------------------
// Video playback (FFmpeg). A video is opened from a file, decoded on a worker thread of its own
// into a small queue of frames, and shown over the whole client area of its owner window on the
// main thread while that thread peeks messages; its soundtrack plays through the sound device's
// context when one is current. All calls come from the main thread.

typedef struct SysVideo* HVIDEO;

// The events a video reports to its notify window.
enum : long { SYS_VIDEO_COMPLETE = 1, SYS_VIDEO_USER_ABORT = 2 };

// Opens a video file (a real path) with its first video stream's decoder and, when it has one,
// its first sound stream's. Null, with the reason logged, when the file is not a video this
// build can decode.
HVIDEO Sys_OpenVideo(const std::string& path);
// The same over bytes in memory, kept by the caller until Sys_CloseVideo.
HVIDEO Sys_OpenVideoMemory(const void* data, size_t size);
// The window the video is shown over: a live top-level window, else false. Null clears it.
bool Sys_VideoPutOwner(HVIDEO video, HWND owner);
bool Sys_VideoPutVisible(HVIDEO video, bool visible);
// The video's window style: it is drawn inside its owner, so only child styles are taken.
bool Sys_VideoPutWindowStyle(HVIDEO video, uint32_t style);
// The window that gets `message` whenever an event waits (Sys_VideoGetEvent).
bool Sys_VideoNotifyWindow(HVIDEO video, HWND window, UINT message);
// Starts the decoding and the clock. False when it already runs or has ended.
bool Sys_VideoRun(HVIDEO video);
// The next waiting event without waiting for one: false when none waits.
bool Sys_VideoGetEvent(HVIDEO video, long* code);
// Stops the worker (joining it) and frees everything; null is ignored.
void Sys_CloseVideo(HVIDEO video);
// Sleeps at most the time, less when a running video's next frame or end falls due sooner, so a
// message loop that waits between its peeks shows every frame.
void Sys_VideoWait(uint32_t milliseconds);
// Writes an AVI file (a real path) of Motion-JPEG pictures and 16-bit PCM mono sound: `frames`
// pictures of width x height R G B bytes (top row first) at framesPerSecond, each drawn by
// `draw` (frame number, pixels), and the samples at soundRate. False, with the reason logged,
// when it cannot.
bool Sys_WriteVideoFile(const std::string& path, int width, int height, int framesPerSecond,
                        int frames, void (*draw)(int frame, int width, int height, uint8_t* rgb),
                        int soundRate, const std::vector<int16_t>& sound);
// Decodes the whole video on the calling thread as fast as it can, without showing it: the
// frames decoded, at most maxPackets packets read. For checks of the decoding path.
int Sys_VideoDecodeAll(HVIDEO video, int maxPackets);

// ---------------------------------------------------------------------------------------------
// Network names

// This computer's host name (gethostname, at most 2,048 bytes); empty when it cannot be read.
std::string Sys_GetHostName();
// Whether the host name resolves to an IPv4 address (getaddrinfo); false for an empty name.
bool Sys_ResolveHostName(const char* name);
// Every IPv4 address of the host name (host byte order, without repeats); a dotted address is
// its own. False with the resolver's error code when there is none.
bool Sys_ResolveHostAddresses(const char* name, std::vector<uint32_t>& addresses,
                              int* error = nullptr);
// Whether the text is a dotted IPv4 address.
bool Sys_IsDottedAddress(const char* text);
std::string Sys_AddressText(uint32_t address);
// Whether the address lies in 127.0.0.0/8.
bool Sys_IsLoopbackAddress(uint32_t address);

// ---------------------------------------------------------------------------------------------
// Sockets: IPv4 streams. Every call that can fail answers the system's error code through
// *error; a socket is a descriptor, -1 for none.

typedef int SysSocket;
constexpr SysSocket SYS_NO_SOCKET = -1;

// A blocking stream socket, closed on exec.
SysSocket Sys_CreateStreamSocket(int* error);
bool Sys_SetSendTimeout(SysSocket socket, int milliseconds, int* error);
// Binds to the address (0 any) and port (0 any free one); a listening socket may take the port
// again at once after an earlier run.
bool Sys_BindSocket(SysSocket socket, uint32_t address, int port, bool listening, int* error);
// Connects within the time; the socket stays blocking for what follows.
bool Sys_ConnectSocket(SysSocket socket, uint32_t address, int port, int timeoutMs, int* error);
bool Sys_IsConnectionRefused(int error);
bool Sys_ListenSocket(SysSocket socket, int backlog, int* error);
// Accepts a waiting connection as a non-blocking socket; *peerAddress receives its address.
SysSocket Sys_AcceptSocket(SysSocket listening, uint32_t* peerAddress, int* error);
// One send call of all the bytes (no signal for a closed peer). The bytes sent, -1 on an error.
long Sys_SendSocket(SysSocket socket, const void* bytes, size_t size, int* error);
// What a non-blocking socket holds now: the bytes read, 0 when the peer has closed the
// connection, -1 on an error, -2 when nothing waits.
long Sys_ReceiveSocket(SysSocket socket, void* bytes, size_t size, int* error);
// The port the socket is bound to; 0 when unknown.
int Sys_GetSocketPort(SysSocket socket);
// Shuts the connection down and closes the socket.
void Sys_CloseSocket(SysSocket socket);

struct sSysSocketPoll {
  SysSocket socket = SYS_NO_SOCKET;
  bool readable = false;  // data, a connection to accept or the peer's close waits
  int error = 0;          // a pending socket error, 0 none
};
// Waits at most the time for any of the sockets to become readable or fail; the number that
// did, -1 when the wait itself failed.
int Sys_PollSockets(sSysSocketPoll* sockets, int count, int timeoutMs);

// ---------------------------------------------------------------------------------------------
// Priorities

// The process's priority class in the values the lightmap agents report: 0x40 idle, 0x4000
// below normal, 0x20 normal, 0x8000 above normal, 0x80 high, 0x100 realtime; from the process's
// nice value.
int32_t Sys_GetPriorityClass();
// Sets the calling thread's priority, -15 (idle) to 15 (time critical), 0 normal, -2 lowest, as a
// nice value above the process's. A raise that the system refuses is left out silently.
void Sys_SetCurrentThreadPriority(int32_t priority);
