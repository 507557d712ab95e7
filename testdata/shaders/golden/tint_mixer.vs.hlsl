// defines
#define PS 20
#define PS_2_0 true
#define VS 11
#define VS_1_1 true

// global parameters
float4x4 TransViewProj;


// -------- input structures --------
struct INPUT
{
	float4 pos : POSITION0;
};

INPUT gInput;


// -------- output structures --------
struct OUTPUT
{
	float4 pos : POSITION;
};

OUTPUT gOutput;


// -------- shader tint0 --------
void tint0_main()
{
}


// -------- shader mixer1 --------
void mixer1_main()
{
}


// -------- entrypoint --------
OUTPUT main(const INPUT i)
{
	gInput = i;

	gOutput = (OUTPUT)0;

	tint0_main();
	mixer1_main();

	gOutput.pos = mul(gInput.pos, TransViewProj);

	return gOutput;
}
