// The expensive realtime blur: one pass of twelve taps along the direction
// of motion plus the centre in the first pass. Passes are added with the
// blend (one, source alpha): the first (alpha 0) replaces, the others add.
interface() {
    $name = gauss_blur
    $vertex = [uv]
    $uv = [2]
    $interpolators = [tc]
    $tc = [2]
    $textures = [source]
    $params = [uv1_x, uv2_x, uv3_x, uv4_x, uv5_x, uv6_x, uv1_y, uv2_y, uv3_y, uv4_y, uv5_y, uv6_y, gauss0, gauss1, gauss2, gauss3, gauss4, gauss5, gauss6, gauss_normalize, alpha]
    $uv1_x = [num, ps=true]
    $uv2_x = [num, ps=true]
    $uv3_x = [num, ps=true]
    $uv4_x = [num, ps=true]
    $uv5_x = [num, ps=true]
    $uv6_x = [num, ps=true]
    $uv1_y = [num, ps=true]
    $uv2_y = [num, ps=true]
    $uv3_y = [num, ps=true]
    $uv4_y = [num, ps=true]
    $uv5_y = [num, ps=true]
    $uv6_y = [num, ps=true]
    $gauss0 = [num, ps=true]
    $gauss1 = [num, ps=true]
    $gauss2 = [num, ps=true]
    $gauss3 = [num, ps=true]
    $gauss4 = [num, ps=true]
    $gauss5 = [num, ps=true]
    $gauss6 = [num, ps=true]
    $gauss_normalize = [num, ps=true]
    $alpha = [num, ps=true]
}

vs 2_0
void main(INPUT input, out OUTPUT output)
{
	output.tc = input.uv;
}

ps 2_0
void main(INPUT input, inout OUTPUT output)
{
	float4 sum = gauss0 * tex2D(source, input.tc);
	sum += gauss1 * (tex2D(source, input.tc + float2(uv1_x, uv1_y)) + tex2D(source, input.tc - float2(uv1_x, uv1_y)));
	sum += gauss2 * (tex2D(source, input.tc + float2(uv2_x, uv2_y)) + tex2D(source, input.tc - float2(uv2_x, uv2_y)));
	sum += gauss3 * (tex2D(source, input.tc + float2(uv3_x, uv3_y)) + tex2D(source, input.tc - float2(uv3_x, uv3_y)));
	sum += gauss4 * (tex2D(source, input.tc + float2(uv4_x, uv4_y)) + tex2D(source, input.tc - float2(uv4_x, uv4_y)));
	sum += gauss5 * (tex2D(source, input.tc + float2(uv5_x, uv5_y)) + tex2D(source, input.tc - float2(uv5_x, uv5_y)));
	sum += gauss6 * (tex2D(source, input.tc + float2(uv6_x, uv6_y)) + tex2D(source, input.tc - float2(uv6_x, uv6_y)));
	output.color = float4(sum.rgb * gauss_normalize, alpha);
}
