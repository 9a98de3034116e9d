// Every fused multiply-add form the build's check must refuse (the default), or with VOSH_NOT_FUSED
// instructions that look alike and are not fused, which it must let through. Assembled and checked
// by tests/runtime/fused_forms.py; one instruction a line.
#if defined(__aarch64__)
        .arch armv9-a+sve2+sme+sme-f64+bf16+fp16+fp16fml+f32mm+f64mm
        .text
#ifndef VOSH_NOT_FUSED
        // Scalar.
        fmadd s0, s1, s2, s3
        fmsub d0, d1, d2, d3
        fnmadd h0, h1, h2, h3
        fnmsub s0, s1, s2, s3
        // Advanced SIMD: vector, by element, scalar by element, widening, complex, dot and matrix
        // products, the fused reciprocal steps.
        fmla v0.4s, v1.4s, v2.4s
        fmla v0.2d, v1.2d, v2.2d
        fmla v0.8h, v1.8h, v2.8h
        fmla v0.4s, v1.4s, v2.s[1]
        fmla v0.2d, v1.2d, v2.d[1]
        fmla s0, s1, v2.s[1]
        fmla d0, d1, v2.d[1]
        fmls v0.4s, v1.4s, v2.4s
        fmls v0.2s, v1.2s, v2.s[3]
        fmls v0.2d, v1.2d, v2.d[0]
        fmls s0, s1, v2.s[3]
        fmls d0, d1, v2.d[0]
        fmlal v0.4s, v1.4h, v2.4h
        fmlal2 v0.4s, v1.4h, v2.h[7]
        fmlsl v0.2s, v1.2h, v2.2h
        fmlsl2 v0.4s, v1.4h, v2.h[1]
        fcmla v0.4s, v1.4s, v2.4s, #90
        bfmlalb v0.4s, v1.8h, v2.8h
        bfmlalt v0.4s, v1.8h, v2.h[3]
        bfdot v0.4s, v1.8h, v2.8h
        bfmmla v0.4s, v1.8h, v2.8h
        frecps v0.4s, v1.4s, v2.4s
        frsqrts d0, d1, d2
        // SVE and SVE2 on z registers, predicated and by element; SME outer products.
        fmla z0.s, p0/m, z1.s, z2.s
        fmla z0.d, z1.d, z2.d[1]
        fmls z0.s, p0/m, z1.s, z2.s
        fmls z0.h, z1.h, z2.h[5]
        fmad z0.s, p0/m, z1.s, z2.s
        fmsb z0.d, p0/m, z1.d, z2.d
        fnmla z0.s, p0/m, z1.s, z2.s
        fnmls z0.h, p0/m, z1.h, z2.h
        fnmad z0.s, p0/m, z1.s, z2.s
        fnmsb z0.d, p0/m, z1.d, z2.d
        fmlalb z0.s, z1.h, z2.h
        fmlalt z0.s, z1.h, z2.h[1]
        fmlslb z0.s, z1.h, z2.h
        bfmlalt z0.s, z1.h, z2.h
        bfdot z0.s, z1.h, z2.h
        fmmla z0.s, z1.s, z2.s
        fcmla z0.s, p0/m, z1.s, z2.s, #90
        ftmad z0.s, z0.s, z1.s, #3
        fmopa za0.s, p0/m, p1/m, z0.s, z1.s
        fmops za1.d, p0/m, p1/m, z0.d, z1.d
        bfmopa za0.s, p0/m, p1/m, z0.h, z1.h
#else
        fmul v0.4s, v1.4s, v2.4s
        fmul v0.4s, v1.4s, v2.s[1]
        fmul z0.s, p0/m, z0.s, z1.s
        fnmul s0, s1, s2
        fmulx v0.4s, v1.4s, v2.s[1]
        fadd s0, s1, s2
        fsub v0.2d, v1.2d, v2.2d
        fabd s0, s1, s2
        fmax v0.4s, v1.4s, v2.4s
        fmaxnm d0, d1, d2
        fmaxnmv s0, v1.4s
        fmov s0, #1.0
        frecpe v0.4s, v1.4s
        madd x0, x1, x2, x3
        msub w0, w1, w2, w3
        mla v0.4s, v1.4s, v2.4s
        smlal v0.4s, v1.4h, v2.4h
        sdot v0.4s, v1.16b, v2.16b
        bl fmadd_named_function
fmadd_named_function:
        ret
#endif
#else
        .text
#ifndef VOSH_NOT_FUSED
        // FMA3 in every width and operand order, with memory operands and masks.
        vfmadd132ps %xmm2, %xmm1, %xmm0
        vfmadd213ps %ymm2, %ymm1, %ymm0
        vfmadd231ps (%rax), %zmm1, %zmm0{%k1}
        vfmadd132pd %ymm2, %ymm1, %ymm0
        vfmadd213ss %xmm2, %xmm1, %xmm0
        vfmadd231sd (%rax), %xmm1, %xmm0
        vfmsub132ps %zmm2, %zmm1, %zmm0{%k1}{z}
        vfmsub213pd %xmm2, %xmm1, %xmm0
        vfmsub231ss %xmm2, %xmm1, %xmm0
        vfmsub132sd %xmm2, %xmm1, %xmm0
        vfnmadd213sd %xmm2, %xmm1, %xmm0
        vfnmadd231ps %ymm2, %ymm1, %ymm0
        vfnmsub132ss %xmm2, %xmm1, %xmm0
        vfnmsub231pd %ymm2, %ymm1, %ymm0
        vfmaddsub132ps %ymm2, %ymm1, %ymm0
        vfmaddsub213pd %xmm2, %xmm1, %xmm0
        vfmaddsub231ps %zmm2, %zmm1, %zmm0
        vfmsubadd132pd %ymm2, %ymm1, %ymm0
        vfmsubadd213ps %xmm2, %xmm1, %xmm0
        vfmsubadd231pd %zmm2, %zmm1, %zmm0
        {evex} vfmadd231ps %xmm2, %xmm1, %xmm0
        // FMA4, half precision, complex, 4FMAPS, BF16 and tile dot products.
        vfmaddps %xmm3, %xmm2, %xmm1, %xmm0
        vfmaddsubpd %ymm3, %ymm2, %ymm1, %ymm0
        vfnmsubsd %xmm3, %xmm2, %xmm1, %xmm0
        vfmadd132ph %zmm2, %zmm1, %zmm0
        vfmaddcph %zmm2, %zmm1, %zmm0
        vfmaddcsh %xmm2, %xmm1, %xmm0
        vfcmaddcph %zmm2, %zmm1, %zmm0
        v4fmaddps (%rax), %zmm4, %zmm0
        v4fnmaddss (%rax), %xmm4, %xmm0
        vdpbf16ps %zmm2, %zmm1, %zmm0
        tdpbf16ps %tmm2, %tmm1, %tmm0
        tdpfp16ps %tmm2, %tmm1, %tmm0
#else
        vmulps %xmm2, %xmm1, %xmm0
        vaddss %xmm2, %xmm1, %xmm0
        vsubpd %ymm2, %ymm1, %ymm0
        vaddsubps %ymm2, %ymm1, %ymm0
        vhaddps %xmm2, %xmm1, %xmm0
        mulss %xmm1, %xmm0
        addsd %xmm1, %xmm0
        vdpps $0xff, %xmm2, %xmm1, %xmm0
        vfixupimmps $0, %zmm2, %zmm1, %zmm0
        vfpclassps $1, %zmm0, %k1
        vpmaddwd %ymm2, %ymm1, %ymm0
        vpmadd52luq %zmm2, %zmm1, %zmm0
        vpdpbusd %zmm2, %zmm1, %zmm0
        call fmadd_named_function
fmadd_named_function:
        ret
#endif
#endif
