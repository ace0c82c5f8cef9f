// Tints a sprite: its colour moves toward tint_color.rgb by tint_color.a; alpha is kept.
uniform vec4 tint_color;

vec4 effect(vec4 color, Image tex, vec2 texture_coords, vec2 screen_coords) {
  vec4 c = Texel(tex, texture_coords);
  vec3 lum = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)));
  vec3 tinted = mix(c.rgb, lum * tint_color.rgb * 1.2, tint_color.a);
  return vec4(tinted, c.a) * color;
}
