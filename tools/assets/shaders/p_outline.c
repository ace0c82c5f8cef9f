// A hard outline of outline_color, `thickness` reference units wide (times c_ss in pixels of
// the c_size canvas), drawn under the shape.
uniform vec4 outline_color;
uniform float thickness;
uniform float c_ss;
uniform vec2 c_size;

vec4 effect(vec4 color, Image tex, vec2 texture_coords, vec2 screen_coords) {
  vec4 c = Texel(tex, texture_coords);
  vec2 px = 1.0 / max(c_size, vec2(1.0));
  float r = max(thickness * max(c_ss, 0.0001), 0.5);
  float a = 0.0;
  for (int i = 0; i < 16; i++) {
    float ang = 6.2831853 * float(i) / 16.0;
    a = max(a, Texel(tex, texture_coords + vec2(cos(ang), sin(ang)) * px * r).a);
  }
  vec4 under = vec4(outline_color.rgb, outline_color.a * a);
  vec4 top = c * color;
  return vec4(mix(under.rgb, top.rgb, top.a), max(top.a, under.a));
}
