// The game's sound as the sound library's wave-file output records it, for the demo tests that
// check a wave is heard. The output is opened once a process, so a test that records runs its
// game in a child process of its own (a death test).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "app/MainWindow.h"
#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "properties/GameDebugFeel.h"
#include "sound/SoundEngine.h"

namespace test_support {

class CWaveRecording {
 public:
  // Points the sound library at a wave file of its own; before the game starts.
  void Open(const std::string& prefix) {
    Recording = std::filesystem::temp_directory_path() /
                (prefix + "-" + std::to_string(getpid()) + ".wav");
    Config = Recording;
    Config.replace_extension(".conf");
    std::ofstream(Config) << "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\n"
                             "frequency = 44100\nhrtf = false\n[wave]\nfile = "
                          << Recording.string() << "\n";
    setenv("ALSOFT_CONF", Config.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
  }
  // After the game has ended.
  void Close() {
    unsetenv("ALSOFT_CONF");
    unsetenv("ALSOFT_DRIVERS");
    std::error_code error;
    std::filesystem::remove(Config, error);
    std::filesystem::remove(Recording, error);
  }
  // Where the recording stands, in seconds: the output writes at its own pace.
  double Recorded() const {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(Recording, error);
    return error || bytes < 44 ? 0.0 : double(bytes - 44) / (4 * 44100.0);
  }
  // Frames until the game has played the seconds on its clock and the output has recorded as
  // many, and while the condition holds. The output mixes at the pace of the real clock, but on a
  // loaded machine it falls behind and catches up in bursts, and a slow frame moves the game's
  // clock by a tenth of a second at most: neither keeps pace with the real clock. Each frame is
  // followed by a short sleep, so that the output's thread keeps up; a minute of real time at
  // most, which only a stalled game or output reaches.
  template <class Condition>
  void Play(double seconds, int* exitCode, const Condition& more) {
    const CGameTime gameFrom = gGlobalTimer.GetTime();
    const double recordedFrom = Recorded();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // The condition first, so that it is asked after every frame.
    while (more() || gGlobalTimer.GetTime().TimeDifference(gameFrom) < seconds ||
           Recorded() - recordedFrom < seconds) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline)
          << "after a minute of " << seconds << " s, the game has played "
          << gGlobalTimer.GetTime().TimeDifference(gameFrom) << " s, the output recorded "
          << Recorded() - recordedFrom << " s";
      ASSERT_TRUE(RunMainLoopPass(exitCode));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void Play(double seconds, int* exitCode) {
    Play(seconds, exitCode, [] { return false; });
  }
  // Whether the console has a line with the text among those added since the serial.
  static bool Reported(const char* text, uint64_t fromSerial) {
    gConsole->SendCode(27);  // every line posted so far is kept
    for (const sConsoleLine& line : gConsole->CopyLines(fromSerial))
      if (line.text.find(text) != std::string::npos) return true;
    return false;
  }
  // The peak level in decibels of a stretch of the recording.
  double Peak(double from, double to) const {
    const std::string command = "sox \"" + Recording.string() + "\" -n trim " +
                                std::to_string(from) + " " + std::to_string(to - from) +
                                " stats 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return 0.0;
    char line[256];
    double peak = -200;
    while (std::fgets(line, sizeof line, pipe))
      if (std::strncmp(line, "Pk lev dB", 9) == 0) peak = std::atof(line + 9);
    pclose(pipe);
    return peak;
  }

  // With the music silenced and the played waves reported, a second of the quiet scene after
  // the output has settled; then the tested sound may begin.
  void RecordQuiet(int* exitCode) {
    gSoundEngine._Music_SetVolume(0);
    __atomic_store_n(&gGameDebugFeel->Report_all_played_sounds, 1, __ATOMIC_RELAXED);
    ASSERT_NO_FATAL_FAILURE(Play(1.5, exitCode));
    QuietFrom = Recorded();
    ASSERT_NO_FATAL_FAILURE(Play(1.0, exitCode));
    SoundFrom = Recorded();
    gConsole->SendCode(27);
    QuietEndSerial = gConsole->CountAddedLines();
  }
  // Plays on for the seconds, and on until the report of the played wave holds the text and the
  // output has recorded a second past where it stood then: the sound thread mixes the wave in
  // there, however late the game played it. Expects the stretch after the quiet second far
  // louder than the quiet second.
  void ExpectHeard(const char* played, double seconds, int* exitCode) {
    double mixedBy = -1;
    ASSERT_NO_FATAL_FAILURE(Play(seconds, exitCode, [&] {
      if (mixedBy < 0 && Reported(played, QuietEndSerial)) mixedBy = Recorded() + 1.0;
      return mixedBy < 0 || Recorded() < mixedBy;
    })) << "waiting for the report of " << played;
    const double end = Recorded();
    __atomic_store_n(&gGameDebugFeel->Report_all_played_sounds, 0, __ATOMIC_RELAXED);
    ASSERT_GT(end - SoundFrom, seconds / 2) << "too little recorded";
    const double quiet = Peak(QuietFrom, SoundFrom), sound = Peak(SoundFrom, end);
    EXPECT_GT(sound - quiet, 20.0) << "quiet " << quiet << " dB, the sound " << sound << " dB";
  }

  std::filesystem::path Recording, Config;
  double QuietFrom = 0, SoundFrom = 0;
  uint64_t QuietEndSerial = 0;  // the console's first line after the quiet second
};

}  // namespace test_support
