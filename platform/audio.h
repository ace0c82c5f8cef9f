// Audio sources over OpenAL Soft, decoded by libsndfile (WAV, OGG, FLAC).
//
// A source is made from a file as "static" (decoded whole into one buffer, shared by its
// clones) or "stream" (decoded piece by piece while it plays, by the audio service thread).
// Sources may be made on any thread; every call is safe from any thread.
//
// Machines without a sound device run silent: when no output can be opened (or
// ALSOFT_DRIVERS names a driver that finds none) sources still exist and keep time as if
// they played, so "is stopped", tell and looping behave the same and the game never fails.
// A machine with neither a sound server nor a sound card gets OpenAL's null driver unless
// ALSOFT_DRIVERS names one, so no driver logs its failure to find one.
#pragma once

#include <memory>
#include <string>

namespace platform::audio {

enum class SourceType { Static, Stream };

// "static" or "stream"; anything else is static.
SourceType source_type_from_name(const std::string& name);
const char* source_type_name(SourceType type);

class Source {
 public:
  struct Impl;

  // Makes a source of the file, or nullptr with the reason in `error`.
  static std::shared_ptr<Source> create(const std::string& path, SourceType type,
                                        std::string* error = nullptr);
  ~Source();
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  // A new, stopped source of the same sound with this source's volume and looping. A static
  // clone shares the decoded buffer; a stream clone opens the file again.
  std::shared_ptr<Source> clone() const;

  // Starts from the current position (the start after a stop); resumes a paused source.
  // False when the source cannot play.
  bool play();
  void pause();
  // Continues a paused source; nothing otherwise.
  void resume();
  // Stops and rewinds.
  void stop();
  // Moves to a position in seconds (clamped to the sound), keeping the play state.
  void seek(double seconds);
  double tell() const;
  double duration() const;

  void set_volume(double volume);
  double volume() const;
  void set_looping(bool looping);
  bool is_looping() const;

  bool is_playing() const;
  bool is_paused() const;
  // True when not playing and not paused: never started, stopped, or ended by itself.
  bool is_stopped() const;

  SourceType type() const;
  const std::string& path() const;

 private:
  explicit Source(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Stops every live source, tracked by the caller or not.
void stop_all();

// True when a real output device is open (the null driver counts as one); false when the
// game runs silent. Opens the device on first use.
bool has_device();
// The device's name, or "none".
std::string device_name();
// Closes the output device (the game's quit): live sources go on silently, keeping their
// place, and no device is opened again. Also done at exit.
void close();
// For runs faster than real time (the battle runner, the benchmarks), called before the first
// source: no device is opened and the silent sources keep time on the frame time given to
// advance_frame_time, so a sound lasts its length in the game's time, not the wall's.
void keep_frame_time();
// The frame's time passed (frame time, each frame): the silent sources' clock under
// keep_frame_time, nothing otherwise.
void advance_frame_time(double dt);
// Number of sources alive now (tests and statistics).
int live_source_count();

}  // namespace platform::audio
