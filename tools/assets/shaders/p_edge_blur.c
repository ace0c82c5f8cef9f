// Blurs the picture toward its edges: the middle stays sharp, `blur_size` pixels of the
// c_size canvas blur at the border (a soft vignette for backgrounds).
uniform float blur_size;
uniform vec2 c_size;

vec4 effect(vec4 color, Image tex, vec2 texture_coords, vec2 screen_coords) {
  vec2 px = 1.0 / max(c_size, vec2(1.0));
  vec2 d = min(texture_coords, 1.0 - texture_coords);
  float edge = 1.0 - smoothstep(0.0, 0.25, min(d.x, d.y));
  float r = max(blur_size, 1.0) * edge;
  vec4 sum = vec4(0.0);
  for (int x = -2; x <= 2; x++) {
    for (int y = -2; y <= 2; y++) {
      sum += Texel(tex, texture_coords + vec2(float(x), float(y)) * px * r * 0.5);
    }
  }
  return (sum / 25.0) * color;
}
