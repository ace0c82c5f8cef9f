#include "platform/audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::audio {

namespace {

using Clock = std::chrono::steady_clock;

// Frames decoded per streaming buffer (a quarter second at 44.1 kHz) and buffers queued.
constexpr int kStreamChunkFrames = 11025;
constexpr int kStreamBuffers = 4;

struct System {
  std::recursive_mutex mutex;
  bool opened = false;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::string name = "none";
  std::vector<Source::Impl*> live;
  // Feeds the playing streams while a device is open; joined when the device closes, so no
  // thread of ours outlives the sound device (or is still running at exit).
  std::thread service;
  bool service_stop = false;
  std::condition_variable_any wake;
  // Runs faster than real time keep the silent sources' time on the frames they pass instead of
  // the wall clock, with no device opened (whose playing sources would last in wall time).
  bool frame_time = false;
  double frame_clock = 0;
};

// Never destroyed: sources and the service thread may outlive static destruction.
System& sys() {
  static System* s = new System();
  return *s;
}

void close_locked(System& s);

// The clock silent sources keep time by, in seconds.
double clock_now() {
  const System& s = sys();
  if (s.frame_time) return s.frame_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Stops the stream service thread and waits for it; called without the lock held, which the
// thread needs to see the request.
void stop_service() {
  System& s = sys();
  std::thread t;
  {
    std::lock_guard lock(s.mutex);
    if (!s.service.joinable()) return;
    s.service_stop = true;
    t = std::move(s.service);
  }
  s.wake.notify_all();
  if (t.get_id() == std::this_thread::get_id()) {
    t.detach();
    return;
  }
  t.join();
}

void close_at_exit() {
  System& s = sys();
  {
    std::lock_guard lock(s.mutex);
    close_locked(s);
  }
  stop_service();
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Whether this machine has something to play to: a sound server's socket or a sound card's
// playback device.
bool output_present() {
  if (std::getenv("PULSE_SERVER")) return true;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR")) {
    const std::string dir = run;
    if (exists(dir + "/pulse/native") || exists(dir + "/pipewire-0")) return true;
  }
  if (exists("/dev/dsp")) return true;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/snd", ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("pcmC", 0) == 0 && !name.empty() && name.back() == 'p') return true;
  }
  return false;
}

void open_device_locked(System& s) {
  if (s.opened) return;
  s.opened = true;
  if (s.frame_time) return;  // silent, on the frames' clock
  std::atexit(close_at_exit);
  // With neither a sound server nor a sound card, every driver would only log why it cannot
  // open: the null driver keeps time quietly. A driver the environment names is kept.
  if (!std::getenv("ALSOFT_DRIVERS") && !output_present()) setenv("ALSOFT_DRIVERS", "null", 1);
  s.device = alcOpenDevice(nullptr);
  if (!s.device) return;
  s.context = alcCreateContext(s.device, nullptr);
  if (!s.context || !alcMakeContextCurrent(s.context)) {
    if (s.context) alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.context = nullptr;
    s.device = nullptr;
    return;
  }
  const ALCchar* n = alcGetString(s.device, ALC_DEVICE_SPECIFIER);
  s.name = n ? n : "OpenAL";
}

ALenum al_format(int channels) {
  return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

// A decoded static sound, shared by a source and its clones.
struct SampleBuffer {
  ALuint buffer = 0;
  ~SampleBuffer() {
    if (buffer) alDeleteBuffers(1, &buffer);
  }
};

struct FileInfo {
  int channels = 0;
  int rate = 0;
  int64_t frames = 0;
};

SNDFILE* open_sound(const std::string& path, FileInfo& info, std::string& error) {
  SF_INFO sfi{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &sfi);
  if (!f) {
    error = sf_strerror(nullptr);
    return nullptr;
  }
  if (sfi.channels < 1 || sfi.channels > 2 || sfi.samplerate <= 0 || sfi.frames <= 0) {
    error = "unsupported sound (channels " + std::to_string(sfi.channels) + ", frames " +
            std::to_string(static_cast<long long>(sfi.frames)) + ")";
    sf_close(f);
    return nullptr;
  }
  info.channels = sfi.channels;
  info.rate = sfi.samplerate;
  info.frames = sfi.frames;
  return f;
}

}  // namespace

struct Source::Impl {
  enum class State { Stopped, Playing, Paused };

  std::string path;
  SourceType type = SourceType::Static;
  FileInfo info;
  double volume = 1.0;
  bool looping = false;
  State state = State::Stopped;

  ALuint source = 0;  // 0 when running silent
  std::shared_ptr<SampleBuffer> sample;

  // Streaming: the open file, the next frame to decode, and the first frame of each queued
  // buffer (to tell the position).
  SNDFILE* file = nullptr;
  int64_t next_frame = 0;
  std::array<ALuint, kStreamBuffers> buffers{};
  std::deque<std::pair<ALuint, int64_t>> queued;
  bool end_of_data = false;
  std::vector<int16_t> scratch;

  // Position in seconds while stopped or paused, and the clock when silent play started.
  double position = 0.0;
  double started = 0;

  double length() const { return static_cast<double>(info.frames) / info.rate; }
  bool silent() const { return source == 0; }

  ~Impl() {
    if (source) {
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, 0);
      alDeleteSources(1, &source);
    }
    if (buffers[0]) alDeleteBuffers(kStreamBuffers, buffers.data());
    if (file) sf_close(file);
  }

  // Silent sources keep time from the clock; a sound that is not looping ends on its own.
  double silent_position() {
    if (state != State::Playing) return position;
    double p = position + (clock_now() - started);
    double len = length();
    if (p < len) return p;
    if (looping && len > 0) return std::fmod(p, len);
    state = State::Stopped;
    position = 0.0;
    return 0.0;
  }

  // Brings `state` up to date with the device (a sound that ended by itself is stopped).
  void refresh() {
    if (silent()) {
      silent_position();
      return;
    }
    if (state != State::Playing) return;
    if (type == SourceType::Stream) return;  // the service thread decides for streams
    ALint st = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &st);
    if (st == AL_STOPPED || st == AL_INITIAL) {
      state = State::Stopped;
      position = 0.0;
    }
  }

  // --- streaming -------------------------------------------------------------------------

  // Decodes the next chunk into buffer b; false when no data is left. A looping stream ends
  // a chunk at the loop point, so every buffer covers one stretch of the file and the
  // position can be told exactly.
  bool fill(ALuint b) {
    if (end_of_data) return false;
    scratch.resize(static_cast<size_t>(kStreamChunkFrames) * info.channels);
    int64_t start = next_frame;
    int64_t got = 0;
    bool wrapped = false;
    while (got < kStreamChunkFrames) {
      sf_count_t n =
          sf_readf_short(file, scratch.data() + got * info.channels, kStreamChunkFrames - got);
      if (n > 0) {
        got += n;
        next_frame += n;
        continue;
      }
      if (!looping || got > 0 || wrapped) break;
      wrapped = true;
      sf_seek(file, 0, SEEK_SET);
      next_frame = 0;
      start = 0;
    }
    if (got == 0) {
      end_of_data = true;
      return false;
    }
    alBufferData(b, al_format(info.channels), scratch.data(),
                 static_cast<ALsizei>(got * info.channels * sizeof(int16_t)), info.rate);
    queued.emplace_back(b, start);
    return true;
  }

  void unqueue_all() {
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    queued.clear();
  }

  // Queues every free buffer from frame `from` on.
  void prime(int64_t from) {
    unqueue_all();
    end_of_data = false;
    next_frame = std::clamp<int64_t>(from, 0, info.frames);
    sf_seek(file, next_frame, SEEK_SET);
    for (ALuint b : buffers) {
      if (!fill(b)) break;
      alSourceQueueBuffers(source, 1, &queued.back().first);
    }
  }

  // Called by the service thread: refills processed buffers and notices the end.
  void service() {
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint b = 0;
      alSourceUnqueueBuffers(source, 1, &b);
      if (!queued.empty()) queued.pop_front();
      if (fill(b)) alSourceQueueBuffers(source, 1, &queued.back().first);
    }
    ALint st = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &st);
    if (st != AL_PLAYING) {
      if (queued.empty()) {
        state = State::Stopped;
        position = 0.0;
        unqueue_all();
      } else {
        alSourcePlay(source);  // ran dry before the refill: carry on
      }
    }
  }

  double stream_position() const {
    if (queued.empty()) return position;
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    int64_t frame = queued.front().second + offset;
    if (info.frames > 0) frame %= info.frames;
    return static_cast<double>(frame) / info.rate;
  }
};

namespace {

// Lets every live source go on silently, keeping its place, then closes the context and the
// device: nothing of the device is left for the library to find open at exit.
void close_locked(System& s) {
  if (!s.device) return;
  for (Source::Impl* impl : s.live) {
    if (impl->silent()) continue;
    const bool playing = impl->state == Source::Impl::State::Playing;
    double at = impl->position;
    if (impl->state != Source::Impl::State::Stopped) {
      ALfloat off = 0;
      if (impl->type == SourceType::Stream) {
        at = impl->stream_position();
      } else {
        alGetSourcef(impl->source, AL_SEC_OFFSET, &off);
        at = off;
      }
    }
    alSourceStop(impl->source);
    alSourcei(impl->source, AL_BUFFER, 0);
    alDeleteSources(1, &impl->source);
    impl->source = 0;
    if (impl->buffers[0]) alDeleteBuffers(kStreamBuffers, impl->buffers.data());
    impl->buffers = {};
    impl->queued.clear();
    impl->sample.reset();
    impl->position = at;
    if (playing) impl->started = clock_now();
  }
  alcMakeContextCurrent(nullptr);
  if (s.context) alcDestroyContext(s.context);
  alcCloseDevice(s.device);
  s.context = nullptr;
  s.device = nullptr;
  s.name = "none";
}

void service_loop() {
  System& s = sys();
  std::unique_lock lock(s.mutex);
  while (!s.service_stop) {
    for (Source::Impl* impl : s.live) {
      if (impl->type == SourceType::Stream && !impl->silent() &&
          impl->state == Source::Impl::State::Playing) {
        impl->service();
      }
    }
    s.wake.wait_for(lock, std::chrono::milliseconds(10));
  }
}

void start_service_locked(System& s) {
  if (s.service.joinable()) return;
  s.service_stop = false;
  s.service = std::thread(service_loop);
}

// Sets up the device side of a new source; false leaves it silent.
bool attach_device(Source::Impl& impl, std::string& error) {
  System& s = sys();
  open_device_locked(s);
  if (!s.context) return true;  // no device: silent source
  alGetError();
  alGenSources(1, &impl.source);
  if (alGetError() != AL_NO_ERROR) {
    impl.source = 0;
    error = "no free audio source";
    return false;
  }
  if (impl.type == SourceType::Stream) {
    alGenBuffers(kStreamBuffers, impl.buffers.data());
    if (alGetError() != AL_NO_ERROR) {
      impl.buffers = {};
      error = "no audio buffers";
      return false;
    }
    start_service_locked(s);
  } else if (impl.sample) {
    alSourcei(impl.source, AL_BUFFER, static_cast<ALint>(impl.sample->buffer));
  }
  return true;
}

}  // namespace

void keep_frame_time() {
  System& s = sys();
  std::lock_guard lock(s.mutex);
  s.frame_time = true;
}

void advance_frame_time(double dt) {
  System& s = sys();
  std::lock_guard lock(s.mutex);
  if (s.frame_time && dt > 0) s.frame_clock += dt;
}

void close() {
  System& s = sys();
  {
    std::lock_guard lock(s.mutex);
    s.opened = true;  // never opened again in this run
    close_locked(s);
  }
  stop_service();
}

SourceType source_type_from_name(const std::string& name) {
  return name == "stream" ? SourceType::Stream : SourceType::Static;
}

const char* source_type_name(SourceType type) {
  return type == SourceType::Stream ? "stream" : "static";
}

Source::Source(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  std::lock_guard lock(sys().mutex);
  sys().live.push_back(impl_.get());
}

Source::~Source() {
  std::lock_guard lock(sys().mutex);
  auto& live = sys().live;
  live.erase(std::remove(live.begin(), live.end(), impl_.get()), live.end());
  impl_.reset();
}

std::shared_ptr<Source> Source::create(const std::string& path, SourceType type,
                                       std::string* error) {
  std::string err;
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->type = type;
  SNDFILE* f = open_sound(path, impl->info, err);
  if (!f) {
    if (error) *error = err;
    return nullptr;
  }
  std::vector<int16_t> pcm;
  if (type == SourceType::Static) {
    // Decoding happens outside the lock, so loader threads work in parallel.
    pcm.resize(static_cast<size_t>(impl->info.frames) * impl->info.channels);
    sf_count_t n = sf_readf_short(f, pcm.data(), impl->info.frames);
    sf_close(f);
    if (n <= 0) {
      if (error) *error = "could not decode sound";
      return nullptr;
    }
    impl->info.frames = n;
    pcm.resize(static_cast<size_t>(n) * impl->info.channels);
  } else {
    impl->file = f;
  }
  std::lock_guard lock(sys().mutex);
  open_device_locked(sys());
  if (type == SourceType::Static && sys().context) {
    auto sample = std::make_shared<SampleBuffer>();
    alGetError();
    alGenBuffers(1, &sample->buffer);
    alBufferData(sample->buffer, al_format(impl->info.channels), pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), impl->info.rate);
    if (alGetError() != AL_NO_ERROR) {
      if (error) *error = "could not upload sound";
      return nullptr;
    }
    impl->sample = std::move(sample);
  }
  if (!attach_device(*impl, err)) {
    if (error) *error = err;
    return nullptr;
  }
  return std::shared_ptr<Source>(new Source(std::move(impl)));
}

std::shared_ptr<Source> Source::clone() const {
  std::lock_guard lock(sys().mutex);
  auto impl = std::make_unique<Impl>();
  impl->path = impl_->path;
  impl->type = impl_->type;
  impl->info = impl_->info;
  impl->volume = impl_->volume;
  impl->looping = impl_->looping;
  impl->sample = impl_->sample;
  if (impl->type == SourceType::Stream) {
    std::string err;
    FileInfo info;
    impl->file = open_sound(impl->path, info, err);
    if (!impl->file) return nullptr;
  }
  std::string err;
  if (!attach_device(*impl, err)) return nullptr;
  if (impl->source) {
    alSourcef(impl->source, AL_GAIN, static_cast<ALfloat>(impl->volume));
    if (impl->type == SourceType::Static) alSourcei(impl->source, AL_LOOPING, impl->looping);
  }
  return std::shared_ptr<Source>(new Source(std::move(impl)));
}

bool Source::play() {
  std::lock_guard lock(sys().mutex);
  Impl& s = *impl_;
  s.refresh();
  if (s.state == Impl::State::Playing) return true;
  if (s.silent()) {
    s.started = clock_now();
    s.state = Impl::State::Playing;
    return true;
  }
  alGetError();
  if (s.state == Impl::State::Stopped) {
    if (s.type == SourceType::Stream) {
      s.prime(static_cast<int64_t>(s.position * s.info.rate));
    } else {
      alSourceRewind(s.source);
      alSourcef(s.source, AL_SEC_OFFSET, static_cast<ALfloat>(s.position));
    }
  }
  alSourcePlay(s.source);
  if (alGetError() != AL_NO_ERROR) return false;
  s.state = Impl::State::Playing;
  sys().wake.notify_all();
  return true;
}

void Source::pause() {
  std::lock_guard lock(sys().mutex);
  Impl& s = *impl_;
  s.refresh();
  if (s.state != Impl::State::Playing) return;
  if (s.silent()) {
    s.position = s.silent_position();
  } else {
    alSourcePause(s.source);
  }
  s.state = Impl::State::Paused;
}

void Source::resume() {
  std::lock_guard lock(sys().mutex);
  Impl& s = *impl_;
  if (s.state != Impl::State::Paused) return;
  if (s.silent()) {
    s.started = clock_now();
  } else {
    alSourcePlay(s.source);
  }
  s.state = Impl::State::Playing;
}

void Source::stop() {
  std::lock_guard lock(sys().mutex);
  Impl& s = *impl_;
  if (!s.silent()) {
    if (s.type == SourceType::Stream) {
      s.unqueue_all();
    } else {
      alSourceStop(s.source);
      alSourceRewind(s.source);
    }
  }
  s.state = Impl::State::Stopped;
  s.position = 0.0;
}

void Source::seek(double seconds) {
  std::lock_guard lock(sys().mutex);
  Impl& s = *impl_;
  s.refresh();
  double p = std::clamp(seconds, 0.0, std::max(0.0, s.length()));
  if (s.silent()) {
    s.position = p;
    s.started = clock_now();
    return;
  }
  if (s.state == Impl::State::Stopped) {
    s.position = p;  // applied at the next play
    return;
  }
  if (s.type == SourceType::Stream) {
    bool paused = s.state == Impl::State::Paused;
    s.prime(static_cast<int64_t>(p * s.info.rate));
    alSourcePlay(s.source);
    if (paused) alSourcePause(s.source);
  } else {
    alSourcef(s.source, AL_SEC_OFFSET, static_cast<ALfloat>(p));
  }
}

double Source::tell() const {
  std::lock_guard lock(sys().mutex);
  Impl& s = *impl_;
  s.refresh();
  if (s.silent()) return s.silent_position();
  if (s.state == Impl::State::Stopped) return s.position;
  if (s.type == SourceType::Stream) return s.stream_position();
  ALfloat off = 0;
  alGetSourcef(s.source, AL_SEC_OFFSET, &off);
  return off;
}

double Source::duration() const {
  return impl_->length();
}

void Source::set_volume(double volume) {
  std::lock_guard lock(sys().mutex);
  impl_->volume = std::max(0.0, volume);
  if (impl_->source) alSourcef(impl_->source, AL_GAIN, static_cast<ALfloat>(impl_->volume));
}

double Source::volume() const {
  std::lock_guard lock(sys().mutex);
  return impl_->volume;
}

void Source::set_looping(bool looping) {
  std::lock_guard lock(sys().mutex);
  Impl& s = *impl_;
  if (s.silent()) {
    s.position = s.silent_position();
    s.started = clock_now();
  }
  s.looping = looping;
  // Streams loop by decoding from the start again; static sources let the device loop.
  if (s.source && s.type == SourceType::Static) alSourcei(s.source, AL_LOOPING, looping);
  if (s.source && s.type == SourceType::Stream && looping) s.end_of_data = false;
}

bool Source::is_looping() const {
  std::lock_guard lock(sys().mutex);
  return impl_->looping;
}

bool Source::is_playing() const {
  std::lock_guard lock(sys().mutex);
  impl_->refresh();
  return impl_->state == Impl::State::Playing;
}

bool Source::is_paused() const {
  std::lock_guard lock(sys().mutex);
  return impl_->state == Impl::State::Paused;
}

bool Source::is_stopped() const {
  std::lock_guard lock(sys().mutex);
  impl_->refresh();
  return impl_->state == Impl::State::Stopped;
}

SourceType Source::type() const {
  return impl_->type;
}
const std::string& Source::path() const {
  return impl_->path;
}

void stop_all() {
  std::lock_guard lock(sys().mutex);
  for (Source::Impl* s : sys().live) {
    if (!s->silent()) {
      if (s->type == SourceType::Stream) {
        s->unqueue_all();
      } else {
        alSourceStop(s->source);
        alSourceRewind(s->source);
      }
    }
    s->state = Source::Impl::State::Stopped;
    s->position = 0.0;
  }
}

bool has_device() {
  std::lock_guard lock(sys().mutex);
  open_device_locked(sys());
  return sys().context != nullptr;
}

std::string device_name() {
  std::lock_guard lock(sys().mutex);
  open_device_locked(sys());
  return sys().name;
}

int live_source_count() {
  std::lock_guard lock(sys().mutex);
  return static_cast<int>(sys().live.size());
}

}  // namespace platform::audio
