// defines
#define PS 20
#define PS_2_0 true
#define VS 20
#define VS_2_0 true

// global parameters
float4x4 TransViewProj;


// -------- input structures --------
struct alphatexture0_INPUT
{
	float2 uv : TEXCOORD0;
};

struct INPUT
{
	float4 pos : POSITION0;
	alphatexture0_INPUT alphatexture0;
};

INPUT gInput;


// -------- output structures --------
struct alphatexture0_OUTPUT
{
	float2 tc : TEXCOORD0;
};

struct OUTPUT
{
	float4 pos : POSITION;
	alphatexture0_OUTPUT alphatexture0;
};

OUTPUT gOutput;


// -------- shader alphatexture0 --------
void alphatexture0_main(alphatexture0_INPUT input, out alphatexture0_OUTPUT output)
{
	output.tc = input.uv;
}


// -------- shader coloralpha1 --------
void coloralpha1_main()
{
}


// -------- entrypoint --------
OUTPUT main(const INPUT i)
{
	gInput = i;

	gOutput = (OUTPUT)0;

	alphatexture0_main(gInput.alphatexture0, gOutput.alphatexture0);
	coloralpha1_main();

	gOutput.pos = mul(gInput.pos, TransViewProj);

	return gOutput;
}
