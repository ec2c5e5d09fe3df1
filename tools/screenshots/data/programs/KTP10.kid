<?xml version="1.0" encoding="UTF-8"?>
<Interface version="2">
  <Identification>
    <Version>1</Version>
    <DeviceIdentification><DeviceIdentifier>910</DeviceIdentifier><DeviceFirmwareVersion>100</DeviceFirmwareVersion><DeviceHardwareVersion>1</DeviceHardwareVersion><DeviceVersion>7</DeviceVersion></DeviceIdentification>
  </Identification>
  <Categories>
    <Category>
      <CategoryInformation><Description>Summary</Description><ExpandedName>Basic</ExpandedName><UniqueIdentifier>CAT_BASIC</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Time base</Description><ExpandedName>Basic</ExpandedName><UniqueIdentifier>SCR_BASIC</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_TIME_BASE</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Programs</Description><ExpandedName>Resources</ExpandedName><UniqueIdentifier>CAT_RESOURCES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Time programs</Description><ExpandedName>Time programs</ExpandedName><UniqueIdentifier>SCR_TIME_PROGRAMS</UniqueIdentifier></ScreenInformation>
          <CustomProperties><CustomScreenType>RTS</CustomScreenType></CustomProperties>
          <Registers><Register>HR_TIME_BASE</Register></Registers>
        </Screen>
      </Screens>
    </Category>
  </Categories>
  <RTS>
    <TotalPrograms>2</TotalPrograms>
    <SegmentsByProgram>3</SegmentsByProgram>
    <TimeBase>HR_TIME_BASE</TimeBase>
    <Program><StartSP>HR_R1_SP1</StartSP><NextProgram>HR_TIME_BASE</NextProgram><Segment><Time>HR_R1_T1</Time><SP>HR_R1_SP1</SP><Event>HR_R1_E1</Event><Rate>HR_R1_RATE1</Rate><PreviousTime>HR_R1_PT1</PreviousTime><RegApplySetValueList>HR_TIME_BASE</RegApplySetValueList></Segment><Segment><Time>HR_R1_T2</Time><SP>HR_R1_SP2</SP><Event>HR_R1_E2</Event><Rate>HR_R1_RATE2</Rate><PreviousTime>HR_R1_PT2</PreviousTime><RegApplySetValueList>HR_TIME_BASE</RegApplySetValueList><SetValueList><Item><Expression>HR_R1_PT3 = 7</Expression></Item></SetValueList></Segment><Segment><Time>HR_R1_T3</Time><SP>HR_R1_SP3</SP><Event>HR_R1_E3</Event><Rate>HR_R1_RATE3</Rate><PreviousTime>HR_R1_PT3</PreviousTime><RegApplySetValueList>HR_TIME_BASE</RegApplySetValueList></Segment></Program>
    <Program><StartSP>HR_R2_SP1</StartSP><NextProgram>HR_TIME_BASE</NextProgram><Segment><Time>HR_R2_T1</Time><SP>HR_R2_SP1</SP><Event>HR_R2_E1</Event><Rate>HR_R2_RATE1</Rate><PreviousTime>HR_R2_PT1</PreviousTime><RegApplySetValueList>HR_TIME_BASE</RegApplySetValueList></Segment><Segment><Time>HR_R2_T2</Time><SP>HR_R2_SP2</SP><Event>HR_R2_E2</Event><Rate>HR_R2_RATE2</Rate><PreviousTime>HR_R2_PT2</PreviousTime><RegApplySetValueList>HR_TIME_BASE</RegApplySetValueList></Segment><Segment><Time>HR_R2_T3</Time><SP>HR_R2_SP3</SP><Event>HR_R2_E3</Event><Rate>HR_R2_RATE3</Rate><PreviousTime>HR_R2_PT3</PreviousTime><RegApplySetValueList>HR_TIME_BASE</RegApplySetValueList></Segment></Program>
  </RTS>
</Interface>
