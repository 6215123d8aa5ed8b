// As basic, with a colour per vertex multiplied in.

varying vec2 ps_texCoord;
varying vec4 ps_colour;

#ifdef VERTEX_SHADER
uniform mat4 u_modelViewProjectionMatrix;

attribute vec4 vs_position;
attribute vec2 vs_texCoord;
attribute vec4 vs_colour;

void main()
{
    ps_texCoord = vs_texCoord;
    ps_colour = vs_colour;
    gl_Position = u_modelViewProjectionMatrix * vs_position;
}
#endif

#ifdef PIXEL_SHADER
uniform vec4 u_modelColour;
uniform sampler2D s_diffuseTexture;

void main()
{
    gl_FragColor = texture2D(s_diffuseTexture, ps_texCoord) * u_modelColour * ps_colour;
}
#endif
