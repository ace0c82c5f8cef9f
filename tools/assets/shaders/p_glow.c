// A soft glow of glow_color around the drawn shape, `thickness` reference units wide (times
// c_ss, the font scale, gives pixels of the c_size canvas). The shape itself stays on top.
uniform vec4 glow_color;
uniform float thickness;
uniform float c_ss;
uniform vec2 c_size;

vec4 effect(vec4 color, Image tex, vec2 texture_coords, vec2 screen_coords) {
  vec4 c = Texel(tex, texture_coords);
  vec2 px = 1.0 / max(c_size, vec2(1.0));
  float r = max(thickness * max(c_ss, 0.0001), 0.5);
  float a = 0.0;
  float total = 0.0;
  for (int i = 0; i < 12; i++) {
    float ang = 6.2831853 * float(i) / 12.0;
    vec2 dir = vec2(cos(ang), sin(ang));
    for (int k = 1; k <= 3; k++) {
      float w = 1.0 - float(k - 1) / 3.0;
      a += Texel(tex, texture_coords + dir * px * r * float(k) / 3.0).a * w;
      total += w;
    }
  }
  float glow = clamp(2.0 * a / total, 0.0, 1.0) * glow_color.a;
  vec4 under = vec4(glow_color.rgb, glow);
  vec4 top = c * color;
  return vec4(mix(under.rgb, top.rgb, top.a), max(top.a, under.a));
}
