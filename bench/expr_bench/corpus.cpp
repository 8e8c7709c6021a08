/*
 * Supplies the expression texts that the benchmark's main runs through both evaluators. Each text
 * is built into a MathLine and also passed through ToMuparserText, so it may use only functions
 * and operators that the translator handles, and only underscore names that Bindings in main.cpp
 * makes known to muparser. A text outside these limits ends the run with exit code 1.
 */
#include "corpus.h"

// Operators apply strictly from left to right: 0-0.27+(0.02*x) is (0-0.27)+(0.02*x), while
// 0-0.27+0.02*x would multiply the whole sum by x. A new entry needs its brackets placed
// accordingly.
const std::vector<const char*>& BenchmarkCorpus() {
    // Built on the first call and kept until the program ends, so the returned reference and the
    // literals behind its pointers stay valid for the whole run.
    static const std::vector<const char*> corpus = {
        // Lift and drag coefficients of wings and tails.
        "(0.25+(0.1*_AngleOfAttack))*if(abs(_AngleOfAttack)>15,0.6,1)",
        "0.02+(0.0012*_AngleOfAttack*_AngleOfAttack)+(0.0003*abs(_AngleOfOffset))",
        "if(_AngleOfAttack>14,0.9-((_AngleOfAttack-14)*0.05),0.1*_AngleOfAttack)",
        "(0.9+(0.095*_AngleOfAttack)-(0.0011*(_AngleOfAttack^2)))*if(_AngleOfAttack<12,1,0.7)",
        "0.0+(((0.25+(0.1*_AngleOfAttack))^2)/(3.14159*6.5*0.85))",
        "(0.2+(tan(_AngleOfAttack)*0.9))*(1-(0.02*abs(_AngleOfOffset)))",
        "if(_AngleOfAttack>(0-4),if(_AngleOfAttack<13,0.12+(0.098*_AngleOfAttack),1.39-((_AngleOfAttack-13)*0.045)),0-0.27+(0.02*(_AngleOfAttack+4)))",
        "(0.35*_Aux1)+(0.08*cos(_AngleOfAttack))*min(_SpeedZ/12,1)",
        "1-(0.6*_Aux3*if(_SpeedZ>5,1,_SpeedZ/5))",
        "sin(_AngleOfOffset)*0.4*(_SpeedX*_SpeedX+(_SpeedY*_SpeedY))",
        // Control surfaces and engine.
        "(_Elevator-0.5)*2*0.8*(_SpeedZ*_SpeedZ)*0.0006",
        "(_Aileron-0.5)*(0-1.6)*dist(_SpeedX,_SpeedZ)*0.02",
        "(_Rudder-0.5)*0.9*max(_SpeedZ,2)*0.05",
        "_Throttle*12*(1-(_SpeedZ/35))*if(_SpeedZ>35,0,1)",
        "_Throttle*_Throttle*(0-0.35)+(0.01*_AngularSpeedZ)",
        "_Throttle*9.5*(1-(atan(_SpeedZ*1.5)/1.6))",
        "(0-0.9)*(_AngleOfAttack+((_Elevator-0.5)*30))*0.002*_SpeedZ*_SpeedZ",
        "0.8+(_Throttle*0.6)+(_SpeedZ*0.004)",
        // Damping and stability.
        "(0-_AngularSpeedX)*0.0004*dist3d(_SpeedX,_SpeedY,_SpeedZ)",
        "(0-_AngleOfOffset)*0.0015*(_SpeedZ*_SpeedZ)",
        "(0-_AngularSpeedX)*0.00025*(abs(_SpeedZ)+2)",
        "_UpVecX*(0-0.5)*if(_Aux2>0.5,1,0)",
        "max(min(_AngularSpeedY*0.01,1),0-1)",
        "_SpeedVectorZ*_SpeedVectorZ*(0-0.03)+(_SpeedVectorY*0.2)",
        "(_CGZ-0.12)*_TotalWeight*(0-1)",
        // Ground, air and wind.
        "1+(0.3*exp(0-(_LocationY/1.2)))",
        "if(_Retract>0.5,0,1)*(0.3+(0.02*abs(_SpeedZ)))",
        "if(_LocationY<0.05,(0.05-_LocationY)*4000,0)",
        "if(_LocationY<0.02,0-(_SpeedZ*0.15),0)*_TotalWeight",
        "1.225*exp(0-(_LocationY/8500))",
        "2.5*sin(_VectorX*18)*(1-(abs(_VectorY)/20))",
        "sqrt(_SpeedX*_SpeedX+(_SpeedY*_SpeedY)+(_SpeedZ*_SpeedZ))*0.5*1.225",
        "(_SpeedZ>3)*(_LocationY<1)*(_Throttle#0)*0.8",
        "if(_OrientationY<(0-0.7),1,0)+if(_UpVecY<0,2,0)",
        "if(_Distance>150,0,1)*(0.5+(0.5*cos(_AngleOfOffset)))",
        "_Tick*(2+(3*_Throttle))",
        "if(_SpeedZ=0,0,(_SpeedY/_SpeedZ)*57.29578)+(ln(_LocationY+1.5)*0.01)",
    };
    return corpus;
}
