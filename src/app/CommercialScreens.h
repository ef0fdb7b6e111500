// The splash ("commercial") screens shown before the game and at its end.
#pragma once

#include <string>

// Shows splash screen n when its picture "commercial_screen_<n>.tga" exists: a delay, then the
// picture fades in, stays, and fades out. A missing picture is skipped silently.
void ShowCommercialScreen(int screen);

// The timing of one splash screen, in seconds.
struct sSplashTiming {
  float Delay = 0.1f;
  float FadeIn = 0.5f;
  float Still = 1.0f;
  float FadeOut = 0.5f;  // negative: no fade-out, the picture stays bright to the end
  // The screen's whole time after the delay.
  float Total() const { return (FadeOut > 0 ? FadeOut : 0) + Still + FadeIn; }
};

// Screen n's timing: the defaults, each overridden by its key "P<n>Delay", "P<n>In", "P<n>Still"
// or "P<n>Out" found anywhere in the params text and followed by " = <number>".
sSplashTiming ReadSplashTiming(int screen, const std::string& params);

// The picture's brightness (0 to 1) s seconds after its fade-in began.
float SplashBrightness(const sSplashTiming& timing, double s);

// Plays the video "commercial_video_<nn>" of the movies folder with the cursor hidden, dispatching
// the window messages until it has ended or been broken off; the video-finished flag.
bool PlayCommercialVideo(int number);
