// Text: the model colour, with its alpha cut by the glyph page's alpha.

varying vec2 ps_texCoord;

#ifdef VERTEX_SHADER
uniform mat4 u_modelViewProjectionMatrix;

attribute vec4 vs_position;
attribute vec2 vs_texCoord;

void main()
{
    ps_texCoord = vs_texCoord;
    gl_Position = u_modelViewProjectionMatrix * vs_position;
}
#endif

#ifdef PIXEL_SHADER
uniform vec4 u_modelColour;
uniform sampler2D s_diffuseTexture;

void main()
{
    gl_FragColor = vec4(u_modelColour.rgb, u_modelColour.a * texture2D(s_diffuseTexture, ps_texCoord).a);
}
#endif
